// The hotspot window's view: an all but invisible band over the strip's edge that asks the shell
// to show the panel when the mouse comes (at once, at most once per 120 ms, or after the show
// delay counted from the first entry, if the pointer is still there).
#pragma once

#include "ledger/scheduler.h"
#include "ui/view_context.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace chronar {

class HotspotView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRepeatGuardMs = 120;

    explicit HotspotView(ViewContext& context, QWidget* parent = nullptr);
    ~HotspotView() override;

    // The mouse entered or moved over the band.
    void pointerActivity();
    // The mouse left it: a pending show is cancelled.
    void pointerLeft();
    bool showPending() const { return pending_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool pointerInside() const;
    void showPanel();

    Page& page_;
    ViewWindow window_;
    std::optional<std::int64_t> lastShowMs_;
    std::optional<Scheduler::Id> pending_;
};

std::unique_ptr<QWidget> makeHotspotView(ViewContext& context);

} // namespace chronar
