// The strip's view: one row with the unlogged total and the active requests. It has no controls;
// it redraws from each new ledger state and settings record and asks for placement whenever its
// measured size changes.
#pragma once

#include "ledger/listeners.h"
#include "ledger/records.h"
#include "shell/event_bus.h"
#include "ui/theme/theme.h"
#include "ui/view_context.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace chronar {

// What the row shows, derived from a state and a field list; no widget needed.
struct StripContent {
    bool paused = true; // the two pause markers
    std::string total;  // clock format
    struct Item {
        long long colorIndex;
        std::string text; // display fields joined by " | "; may be empty (dot alone)
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items; // active requests in ledger order; empty: the "nothing active" text

    bool operator==(const StripContent&) const = default;
};
StripContent stripContent(const LedgerState& state, const nlohmann::ordered_json& stripFields);

// A one-line text laid out in a fixed-pitch font with one glyph per character, or nothing when the
// font shapes it otherwise (a fallback font, ligatures). Such a run can take another text of the
// same form by swapping its glyph indexes (`swapCharacters`), without shaping it again.
std::optional<QGlyphRun> fixedPitchGlyphs(const QString& text, const QFont& font);
// Puts `text`'s glyphs in the run's places; false (the run unchanged) when the lengths differ or
// the run's font lacks a character.
bool swapCharacters(QGlyphRun& run, const QString& text);

inline constexpr const char* kNoActiveRequestText = "žádný aktivní požadavek";

class StripView : public QWidget {
    Q_OBJECT
public:
    explicit StripView(QWidget* parent = nullptr);

    // Redraws only when what it shows changed. The row has no size before its first content.
    void setContent(const StripContent& content);
    const StripContent& content() const { return content_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }
    // The time group's box within the row (the hotspot is laid over it).
    QRect timeGroupRect() const { return timeGroup_; }

Q_SIGNALS:
    // The row's measured size changed: the window has to be placed again.
    void contentResized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Run {
        QStaticText text; // keeps its shaped glyphs, so an unchanged run costs little to redraw
        // The time's glyphs where its font allows: a tick swaps glyph indexes and shapes nothing.
        std::optional<QGlyphRun> glyphs;
        QFont font;
        QColor color;
        double x = 0;
        double width = 0;
        double height = 0;
        bool dot = false;
        long long colorIndex = 0;
        double top = 0; // set once the row's height is known
    };
    void layoutRow();
    // A new total of the same measured width: only the time run changes and only its box is
    // repainted. False when the row has to be laid out again.
    bool replaceTotal(const std::string& total);
    // What a screen reader says for the row.
    void updateSpokenText(const std::string& total);

    std::size_t timeRun_ = 0;
    // Whether every digit of the time's font is as wide as the others (tabular digits): then a total
    // of the same form ("1:23:45" after "1:23:44") has the same width without being measured.
    std::optional<bool> tabularDigits_;
    StripContent content_;
    std::vector<Run> runs_;
    QSize size_{0, 0};
    QRect timeGroup_;

    friend std::unique_ptr<QWidget> makeStripView(ViewContext& context);
    ScopedSubscription ledgerSubscription_;
    ScopedSubscription settingsSubscription_;
    std::vector<EventBus::Subscription> placementEvents_;
    std::function<void()> cancelTopmostRefresh_;

public:
    ~StripView() override;
};

// Builds the strip's view for its window: wired to the page's ledger and settings.
std::unique_ptr<QWidget> makeStripView(ViewContext& context);

} // namespace chronar
