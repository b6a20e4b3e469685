// Buttons that open a request in Brix also copy its link: the middle button puts the ticket number
// and the request's web address on the clipboard; the left button asks the shell to open it.
#pragma once

#include "shell/command_surface.h"
#include "ui/widgets/buttons.h"

#include <QObject>

#include <functional>
#include <string>

class QAbstractButton;

namespace chronar {

// "T124720:\n\n<base>/T124720"
QString requestLinkText(const std::string& tno, const std::string& brixWebBase);

// Gives an existing button both behaviours; lives as long as the button.
class CopyRequestLink : public QObject {
    Q_OBJECT
public:
    using ClipboardWriter = std::function<void(const QString&)>;

    CopyRequestLink(QAbstractButton* button, std::string tno, std::string brixWebBase,
                    CommandSurface* commands, QObject* parent = nullptr);

    void setTno(std::string tno) { tno_ = std::move(tno); }
    const std::string& tno() const { return tno_; }
    // Where the text goes; the system clipboard unless replaced.
    void setClipboardWriter(ClipboardWriter writer) { writeClipboard_ = std::move(writer); }

    // What the two buttons do (also callable directly).
    void copyLink();
    void openRequest();

Q_SIGNALS:
    void copied(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* button_;
    std::string tno_;
    std::string brixWebBase_;
    CommandSurface* commands_;
    ClipboardWriter writeClipboard_;
};

// The icon button with the external-link icon that opens a request (22 x 22 in the rows) and copies
// its link on the middle button.
class OpenRequestButton : public IconButton {
    Q_OBJECT
public:
    OpenRequestButton(std::string tno, std::string brixWebBase, CommandSurface* commands,
                      const QString& tooltip, QWidget* parent = nullptr);

    CopyRequestLink* link() const { return link_; }

private:
    CopyRequestLink* link_;
};

} // namespace chronar
