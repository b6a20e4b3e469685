// The preview desk: what a page without a known window label shows. The strip and the panel card
// on a desk background, in one window: the card shows while the mouse is over the top area (the
// band across the desk that holds the strip, or the card) or while it is pinned, with no delays.
// A stand-alone way to look at the overlays (`chronar --desk`).
#pragma once

#include "ledger/listeners.h"
#include "ui/view_context.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace chronar {

class PanelCard;
class ThemedLabel;

class DeskView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kHint = "click-through · najeď myší";

    explicit DeskView(ViewContext& context, QWidget* parent = nullptr);
    ~DeskView() override;

    PanelCard* card() const { return card_; }
    bool cardShown() const;
    bool pinned() const { return pinned_; }
    // The mouse over the top area (the strip or the card), or gone from it.
    void setPointerOverTop(bool over);
    // What "+" does here: the add dialog inside the page, once there is one.
    void setAddAction(std::function<void()> add) { add_ = std::move(add); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutTop();
    void sync();
    // Whether a point of the desk is in the top area: the band of the strip's height across the
    // whole desk, or the card while it shows.
    bool overTop(QPoint point) const;

    Page& page_;
    std::unique_ptr<QWidget> stripOwner_;
    QWidget* strip_ = nullptr;
    PanelCard* card_ = nullptr;
    ThemedLabel* hint_ = nullptr;
    bool over_ = false;
    bool pinned_ = false;
    std::function<void()> add_;
    ScopedSubscription ledgerSubscription_;
    ScopedSubscription settingsSubscription_;
};

std::unique_ptr<QWidget> makeDeskView(ViewContext& context);

} // namespace chronar
