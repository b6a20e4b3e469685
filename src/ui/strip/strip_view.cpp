/*
 * Paints the strip as one row without child widgets: the unlogged total, a pause mark on each side
 * of it while paused, then a dot and a text for each active request. stripContent() turns the
 * ledger state into plain content; setContent() compares it with the last one and either swaps the
 * total in place through replaceTotal() or builds all runs again in layoutRow(), and paintEvent()
 * draws the stored runs. makeStripView() ties this to the page: ledger and settings changes
 * refresh the content, while a new size or a placement event places the window and then the
 * hotspot.
 */
#include "ui/strip/strip_view.h"

#include "ledger/display.h"
#include "ledger/format.h"
#include "page/page.h"
#include "page/placement.h"
#include "shell/window_ops.h"
#include "ui/widgets/theme_apply.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace chronar {

namespace {

// Row geometry in CSS pixels.
constexpr double kPadLeft = 12;
constexpr double kPadRight = 12;
constexpr double kPadBottom = 3;
constexpr double kGap = 8;         // between the row's items
constexpr double kTimeGap = 4;     // inside the time group
constexpr double kRequestGap = 10; // between request items
constexpr double kDotGap = 4;      // dot to its text
constexpr double kDot = 5;
constexpr double kTextPx = 9.5;
constexpr int kWeight = 600;

const char* kPauseMark = "❚❚";

QFont rowFont() {
    return bodyFont(kTextPx, kWeight);
}

QFont timeFont() {
    QFont font = monoFont(kTextPx, kWeight);
    setLetterSpacingEm(font, 0.04);
    return font;
}

QFont markFont() {
    QFont font = monoFont(8, kWeight);
    // Negative spacing draws the two bars together, so they read as one mark.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    return font;
}

constexpr int kTopmostRefreshMs = 10000;

// The strip first, then the hotspot over its time group, so the hotspot follows the new place.
QCoro::Task<void> placeStrip(ViewWindow window, QPointer<StripView> view) {
    if (!view) {
        co_return;
    }
    // The view may be destroyed while this waits, hence the check on both sides. The window is a
    // parameter by value, so the coroutine holds its own copy, and the time group is read
    // afterwards to get the latest layout.
    co_await window.placeAtEdge(QSizeF(view->sizeHint()));
    if (view) {
        placeHotspotBand(window.placementTarget(), QRectF(view->timeGroupRect()));
    }
}

} // namespace

StripContent stripContent(const LedgerState& state, const nlohmann::ordered_json& stripFields) {
    StripContent content;
    content.paused = statusSummary(state).paused;
    content.total = formatClock(unloggedTotal(state));
    for (std::size_t i = 0; i < state.requests.size(); ++i) {
        const Request& request = state.requests[i];
        if (!isActive(request)) {
            continue;
        }
        std::string text;
        for (const auto& field : displayFields(displaySource(request), stripFields)) {
            text += (text.empty() ? "" : " | ") + field;
        }
        // The index is the position among all requests, not among the shown ones, so a request
        // keeps its colour when another becomes inactive: with 0 and 2 active, the items get 0 and
        // 2.
        content.items.push_back({static_cast<long long>(i), std::move(text)});
    }
    return content;
}

// Shapes the text once into a run that swapCharacters() can refill later. Returns nothing when the
// font or the text doesn't allow that; the caller then falls back to static text.
std::optional<QGlyphRun> fixedPitchGlyphs(const QString& text, const QFont& font) {
    if (text.isEmpty() || !QFontInfo(font).fixedPitch()) {
        return std::nullopt;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Several runs, as when a fallback font supplies some characters, can't be refilled as one.
    if (runs.size() != 1) {
        return std::nullopt;
    }
    QGlyphRun run = runs.front();
    // One glyph per character, each the font's own for it: nothing was substituted or joined.
    if (run.glyphIndexes() != run.rawFont().glyphIndexesForString(text)) {
        return std::nullopt;
    }
    return run;
}

// Puts the glyphs of the new text at the positions of the old one, so the caller must make sure
// that the widths match. Glyph 0 is the font's sign for a missing character; on false the run is
// unchanged.
bool swapCharacters(QGlyphRun& run, const QString& text) {
    const QList<quint32> glyphs = run.rawFont().glyphIndexesForString(text);
    if (glyphs.size() != run.glyphIndexes().size() || glyphs.contains(0)) {
        return false;
    }
    run.setGlyphIndexes(glyphs);
    return true;
}

StripView::~StripView() {
    // The timer belongs to the scheduler and would go on without the view. The function is empty
    // when there were no window operations to set it up with, and it refers to the scheduler,
    // which must outlive the view.
    if (cancelTopmostRefresh_) {
        cancelTopmostRefresh_();
    }
}

StripView::StripView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Chronar"));
    // The row is laid out with its first content: the default one (paused, with its pause marks,
    // which the time's font may lack) would load fonts that a collecting strip never shows.
}

void StripView::setContent(const StripContent& content) {
    // Without runs nothing has been laid out, so the first content goes through even if it equals
    // the default.
    if (content == content_ && !runs_.empty()) {
        return;
    }
    // The usual change, once a second: the total alone.
    if (!runs_.empty() && content.paused == content_.paused && content.items == content_.items &&
        replaceTotal(content.total)) {
        return;
    }
    content_ = content;
    layoutRow();
}

namespace {

// The text with every digit made a 0: two totals of the same form have the same width in a font
// whose digits are equally wide.
std::string formOf(const std::string& text) {
    // "12:34" and "12:35" both become "00:00", so the total can be swapped; "9:59" becomes "0:00"
    // and "10:00" becomes "00:00", which calls for a new layout.
    std::string form = text;
    for (char& c : form) {
        if (c >= '0' && c <= '9') {
            c = '0';
        }
    }
    return form;
}

} // namespace

// Returns false, with the shown row untouched, when the new total has another width: everything to
// its right would have to move, which is layoutRow()'s work.
bool StripView::replaceTotal(const std::string& total) {
    Run& run = runs_[timeRun_];
    const QString text = QString::fromStdString(total);
    // Measured once per layout and then remembered; layoutRow() forgets it because it makes the
    // fonts anew.
    if (!tabularDigits_) {
        const QFontMetricsF metrics(run.font);
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        tabularDigits_ = true;
        for (char digit = '1'; digit <= '9'; ++digit) {
            tabularDigits_ = *tabularDigits_ && metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
        }
    }
    // Measuring shapes the text: once a second that is most of what the strip costs.
    const bool sameWidth = *tabularDigits_ ? formOf(total) == formOf(content_.total)
                                           : QFontMetricsF(run.font).horizontalAdvance(text) == run.width;
    if (!sameWidth) {
        return false;
    }
    if (!*tabularDigits_ || !run.glyphs || !swapCharacters(*run.glyphs, text)) {
        // Without glyphs paintEvent() draws the static text, so that has to be prepared again. The
        // run then stays with static text until the next layout.
        run.glyphs.reset();
        run.text.setText(text);
        run.text.prepare(QTransform(), run.font);
    }
    content_.total = total;
    updateSpokenText(total);
    // Just the box of the total, rounded outwards to whole pixels so that no edge of the old
    // digits is left.
    update(QRectF(run.x, 0, run.width, size_.height()).toAlignedRect());
    return true;
}

bool StripView::event(QEvent* event) {
    // The runs store their colours, so a new theme needs a new layout. Before the first content
    // there is nothing to redo.
    if (event->type() == themeChangedEventType() && !runs_.empty()) {
        layoutRow();
    }
    return QWidget::event(event);
}

void StripView::layoutRow() {
    const ThemeTokens& tokens = themeOf(this);
    runs_.clear();
    tabularDigits_.reset();
    double x = kPadLeft;
    double height = 0;
    // Appends a text at x and moves x past it; the gaps are added by the code around it. `ticks`
    // is set for the total alone, the one text that replaceTotal() changes.
    auto add = [&](const QString& text, const QFont& font, const QColor& color, bool ticks = false) {
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(text);
        std::optional<QGlyphRun> glyphs = ticks ? fixedPitchGlyphs(text, font) : std::nullopt;
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        if (!glyphs) {
            prepared.prepare(QTransform(), font);
        }
        runs_.push_back(
            {std::move(prepared), std::move(glyphs), font, color, x, width, metrics.height(), false, 0});
        x += width;
        height = std::max(height, metrics.height());
    };

    const double timeLeft = x;
    if (content_.paused) {
        add(QString::fromUtf8(kPauseMark), markFont(), tokens.danger);
        x += kTimeGap;
    }
    // 0 without pause marks, 1 with them. An index stays valid while runs_ grows, which a pointer
    // would not.
    timeRun_ = runs_.size();
    add(QString::fromStdString(content_.total), timeFont(), tokens.accent, true);
    if (content_.paused) {
        x += kTimeGap;
        add(QString::fromUtf8(kPauseMark), markFont(), tokens.danger);
    }
    const double timeRight = x;
    x += kGap;
    add(QStringLiteral("|"), rowFont(), tokens.border2);
    x += kGap;
    if (content_.items.empty()) {
        add(QString::fromUtf8(kNoActiveRequestText), rowFont(), tokens.text3);
    } else {
        bool first = true;
        for (const auto& item : content_.items) {
            if (!first) {
                x += kRequestGap;
            }
            first = false;
            const QColor color = requestColor(item.colorIndex);
            runs_.push_back(
                {QStaticText(), std::nullopt, QFont(), color, x, kDot, kDot, true, item.colorIndex});
            x += kDot;
            if (!item.text.empty()) {
                x += kDotGap;
                add(QString::fromStdString(item.text), rowFont(), tokens.text2);
            }
        }
    }
    x += kPadRight;

    const QSize size(static_cast<int>(std::ceil(x)), static_cast<int>(std::ceil(height + kPadBottom)));
    // Every item is centred vertically in the row.
    const double rowHeight = size.height() - kPadBottom;
    // The tops can be set only now that the tallest text is known. A height of 13.2 gives a size
    // of 17 and a row of 14, so that text starts at 0.4 and the 5 px dot at 4.5.
    for (Run& run : runs_) {
        run.top = (rowHeight - run.height) / 2;
    }
    timeGroup_ = QRect(static_cast<int>(std::floor(timeLeft)), 0,
                       static_cast<int>(std::ceil(timeRight - timeLeft)), size.height());

    updateSpokenText(content_.total);
    update();
    // Comes last, because the placement that the signal starts reads the new size and time group.
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        Q_EMIT contentResized(size_);
    }
}

void StripView::updateSpokenText(const std::string& total) {
    QString spoken = QString::fromStdString(total);
    for (const auto& item : content_.items) {
        spoken += QStringLiteral(", ") + QString::fromStdString(item.text);
    }
    if (content_.items.empty()) {
        spoken += QStringLiteral(", ") + QString::fromUtf8(kNoActiveRequestText);
    }
    setAccessibleDescription(spoken);
}

void StripView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // QRect::right() is the last column inside, 99 for a box of width 100 at 0, so the test below
    // adds 1 to get the real edge.
    const QRect exposed = event->rect();
    p.fillRect(exposed, themeOf(this).surface);
    for (const auto& run : runs_) {
        // Runs outside the exposed box are not drawn at all (a tick exposes the time run only).
        if (run.x >= exposed.right() + 1 || run.x + run.width <= exposed.left()) {
            continue;
        }
        if (run.dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(run.color);
            p.drawEllipse(QRectF(run.x, run.top, kDot, kDot));
            continue;
        }
        p.setPen(run.color);
        if (run.glyphs) {
            // Laid out from the run's top left, like the static text.
            p.drawGlyphRun(QPointF(run.x, run.top), *run.glyphs);
            continue;
        }
        p.setFont(run.font);
        p.drawStaticText(QPointF(run.x, run.top), run.text);
    }
}

std::unique_ptr<QWidget> makeStripView(ViewContext& context) {
    Page& page = context.page;
    auto view = std::make_unique<StripView>();
    StripView* strip = view.get();
    auto refresh = [strip, &page] {
        strip->setContent(stripContent(page.ledger().state(), page.settings().current()["stripFields"]));
    };
    // Runs before contentResized is connected: the strip gets its size here, and the first
    // placement is left to the single shot below.
    refresh();
    // Both subscriptions are kept in the strip and end with it, so `refresh` can hold a plain
    // pointer to it.
    strip->ledgerSubscription_ = page.ledger().subscribe([refresh](const auto&) { refresh(); });
    strip->settingsSubscription_ = page.settings().subscribe([refresh](const auto&) { refresh(); });

    ViewWindow window = context.window;
    auto place = [strip, window] { placeStrip(window, QPointer<StripView>(strip)); };
    QObject::connect(strip, &StripView::contentResized, strip, place);
    strip->placementEvents_ = window.onPlacementEvents(place);
    // First placement once the view sits in its window.
    QTimer::singleShot(0, strip, place);
    if (WindowOps* windows = window.ops()) {
        Scheduler& scheduler = page.scheduler();
        const auto id = scheduler.every(kTopmostRefreshMs, [windows] { reassertTopmost(*windows); });
        strip->cancelTopmostRefresh_ = [&scheduler, id] { scheduler.cancel(id); };
    }
    return view;
}

} // namespace chronar
