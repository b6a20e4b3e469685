// A row that asks for the user's attention (not signed in, link scheme missing): amber fill and
// border, a warning triangle, a title, a description, an optional error and an optional action.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace chronar {

class DialogButton;
class ThemedLabel;

struct AttentionCardSpec {
    QString title;
    QString description;
    std::optional<QString> error;
    QString actionLabel;
    QString actionTooltip;
    std::function<void()> action; // no action: no button
    bool busy = false;
    int extraSpacing = 0; // room below the card
};

class AttentionCard : public QWidget {
    Q_OBJECT
public:
    explicit AttentionCard(AttentionCardSpec spec, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    void setError(const std::optional<QString>& error);
    // Views swap the label while busy ("Přihlašuji…").
    void setActionLabel(const QString& label);
    void setBusy(bool busy);
    bool busy() const { return spec_.busy; }

    DialogButton* actionButton() const { return button_; }
    ThemedLabel* errorLabel() const { return error_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AttentionCardSpec spec_;
    ThemedLabel* title_;
    ThemedLabel* description_;
    ThemedLabel* error_;
    DialogButton* button_ = nullptr;
};

} // namespace chronar
