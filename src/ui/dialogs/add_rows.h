// The lists of the add-request dialog: a listed request (AddItemRow), a day of the plan with its
// requests (AddDayGroup), a column with its heading and its own scrolling list (AddListColumn).
// Rows are kept by ticket number and days by date, and updated in place as the items change.
#pragma once

#include "ui/dialogs/add_content.h"
#include "ui/widgets/painting.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace chronar {

class ChipLabel;
class ColorDot;
class DotBadge;
class IconButton;
class IconMark;
class OpenRequestButton;
class Page;
class Rule;
class ScrollBody;
class SplitButton;
class ThemedLabel;

// What the rows' controls reach.
struct AddRowEnv {
    Page& page;
    // The base of the request links the rows copy (empty without server services).
    std::string brixWebBase;
    // A row's "Aktivovat", or its solo part.
    std::function<void(const AddItem& item, bool solo)> activate;
};

// Makes the widgets in `box` follow `values` in their order, kept in `widgets` by key: the widgets of
// keys that are gone go, a new key gets a widget from `make`, the others are given their value
// (`set`) and moved to where it stands now.
template <class Widget, class Value, class KeyOf, class Make>
void syncKeyedWidgets(QVBoxLayout* box, std::map<std::string, Widget*>& widgets,
                      const std::vector<Value>& values, KeyOf keyOf, Make make) {
    for (auto it = widgets.begin(); it != widgets.end();) {
        const bool kept = std::any_of(values.begin(), values.end(),
                                      [&](const Value& value) { return keyOf(value) == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        box->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = widgets.erase(it);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Value& value = values[i];
        auto it = widgets.find(keyOf(value));
        if (it == widgets.end()) {
            it = widgets.emplace(keyOf(value), make(value)).first;
        } else {
            it->second->set(value);
        }
        if (box->indexOf(it->second) != static_cast<int>(i)) {
            box->removeWidget(it->second);
            box->insertWidget(static_cast<int>(i), it->second);
        }
        it->second->show();
    }
}

// One listed request: open button, resolved mark, display fields, priority badge (helpdesk) or
// estimate with the ticket number, and its action.
class AddItemRow : public ThemedBox {
public:
    AddItemRow(const AddItem& item, bool helpdesk, const AddRowEnv& env, QWidget* parent);

    void set(const AddItem& item, bool first = false);
    const AddItem& item() const { return item_; }

private:
    const AddRowEnv& env_;
    AddItem item_;
    OpenRequestButton* open_;
    IconMark* resolved_;
    QVBoxLayout* fields_;
    DotBadge* badge_ = nullptr;
    ThemedLabel* est_ = nullptr;
    ThemedLabel* tno_;
    IconButton* pause_;
    SplitButton* resume_;
    SplitButton* activate_;
};

// The rows of `box` follow the items, kept in `rows` by ticket number.
void syncItemRows(QVBoxLayout* box, std::map<std::string, AddItemRow*>& rows,
                  const std::vector<AddItem>& items, bool helpdesk, const AddRowEnv& env);

// A day of the plan: the header row (dot for today, date, relative day, rule) and its items.
class AddDayGroup : public QWidget {
public:
    AddDayGroup(const PlanGroup& group, const AddRowEnv& env, QWidget* parent);

    void set(const PlanGroup& group, bool first = false);
    AddItemRow* row(const std::string& tno) const;

private:
    const AddRowEnv& env_;
    PlanGroup group_;
    ColorDot* dot_;
    ThemedLabel* date_;
    ThemedLabel* relative_;
    Rule* rule_;
    QVBoxLayout* items_;
    std::map<std::string, AddItemRow*> rows_;
};

// A column: heading row (name, count chip, hint at the right) and its list, scrolling on its own.
class AddListColumn : public QWidget {
public:
    AddListColumn(const QString& name, const QString& hint, bool ruleRight, QWidget* parent);

    ChipLabel* count() const { return count_; }
    ScrollBody* scroll() const { return scroll_; }
    QVBoxLayout* list() const;
    QWidget* content() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ruleRight_;
    ChipLabel* count_;
    ScrollBody* scroll_;
};

} // namespace chronar
