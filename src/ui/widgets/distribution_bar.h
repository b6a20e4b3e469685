// How the unlogged time is split among the open requests: a caption, a bar of coloured segments
// with drag dividers between neighbours, and a hint. Dragging a divider moves collected time
// between the two neighbours; the pair's sum never changes.
#pragma once

#include "ledger/records.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

class LedgerStore;
class SectionLabel;
class ThemedLabel;

// What a press on a divider captures; everything of the drag is computed from it.
struct PairDrag {
    double barWidth = 500; // pixels
    double leftShare = 0;  // percent of the total
    double pairShare = 0;  // percent of the total held by the two together
    std::string idA;
    std::string idB;
    double total = 0; // seconds
    double x0 = 0;    // pointer x at the press
};

struct PairMove {
    std::string idA;
    std::string idB;
    double heldA = 0;
    double heldB = 0;
};

// The drag at pointer x: each of the two keeps at least 3 % while the pair holds 6 % or more; the
// left one never goes below 0 or above the pair.
PairMove pairMoveAt(const PairDrag& drag, double x);

class DistributionBar : public QWidget {
    Q_OBJECT
public:
    using RedistributePair = std::function<void(const PairMove&)>;

    static constexpr int kBarHeight = 26;
    static constexpr int kGripWidth = 12;
    static constexpr int kGripReach = 3; // above and below the bar
    static constexpr double kMinLabelShare = 7;

    explicit DistributionBar(RedistributePair redistribute, QWidget* parent = nullptr);
    // Dispatches "redistributePair" to the store for every drag move.
    explicit DistributionBar(LedgerStore& store, QWidget* parent = nullptr);

    // The members are the requests that are not archived, in ledger order. Nothing is drawn at all
    // without a member or with a total of 0.
    void setState(const LedgerState& state, double unloggedTotal);

    struct Segment {
        std::string id;
        QString tooltip;
        QColor color;
        bool active = false;
        double start = 0; // percent
        double share = 0; // percent
    };
    const std::vector<Segment>& segments() const { return segments_; }
    // The drawable area of the bar inside this widget.
    QRect barRect() const;
    // The divider widgets, one fewer than the members.
    std::vector<QWidget*> dividers() const;
    bool dragging() const { return drag_.has_value(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Bar;
    class Divider;
    friend class Divider;

    void layoutDividers();
    void beginDrag(int index, double globalX);
    void moveDrag(double globalX);
    void endDrag();

    RedistributePair redistribute_;
    SectionLabel* caption_;
    Bar* bar_;
    ThemedLabel* hint_;
    std::vector<Divider*> dividers_;
    std::vector<Segment> segments_;
    double total_ = 0;
    std::optional<PairDrag> drag_;
};

} // namespace chronar
