// Options joined in one rounded frame, the selected one filled with the accent. It shows the value
// it is given; choosing an option (a click, the keyboard or a screen reader's toggle action)
// reports it and leaves the shown value to the caller.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace chronar {

struct SegmentOption {
    QString value;
    QString label;
};

class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    SegmentedChoice(std::vector<SegmentOption> options, const QString& value,
                    std::function<void(const QString&)> onChange, QWidget* parent = nullptr);

    QString value() const { return value_; }
    void setValue(const QString& value);
    const std::vector<SegmentOption>& options() const { return options_; }
    QAbstractButton* optionButton(int index) const;

Q_SIGNALS:
    void changeRequested(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Segment;

    std::vector<SegmentOption> options_;
    QString value_;
    std::function<void(const QString&)> onChange_;
    std::vector<Segment*> segments_;
    bool showing_ = false;
};

} // namespace chronar
