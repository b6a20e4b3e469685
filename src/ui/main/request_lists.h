// The request lists of the main window: the active and paused requests with every per-request
// control, and the archive of finished requests grouped by day. Rows are keyed by request id and
// updated in place from each new state.
#pragma once

#include "shell/command_surface.h"
#include "ui/main/main_content.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QAbstractScrollArea;
class QVBoxLayout;

namespace chronar {

class DialogButton;
class FlatButton;
class SectionLabel;
class ThemedLabel;

struct ListActions {
    std::function<void(const std::string& id)> pauseRow;
    std::function<void(const std::string& id)> resumeRow;
    std::function<void(const std::string& id)> soloRow;
    std::function<void(const std::string& id, double share)> redistribute;
    std::function<void(const std::string& id, double seconds)> setAbsolute;
    std::function<void(const std::string& id)> openFinish;
    std::function<void(const std::string& id)> openCalendar;
    std::function<void(const std::string& tno)> activate;
    std::function<void(const std::string& tno)> soloActivate;
    std::function<void()> refreshNames;
    // A right click on a row: its ticket number, held time (0 for the archive) and global position.
    std::function<void(const std::string& tno, double held, QPoint globalPos)> contextMenu;
    std::function<void()> moreArchive;
};

class RequestLists : public QWidget {
    Q_OBJECT
public:
    RequestLists(ListActions actions, CommandSurface* commands, std::string brixWebBase,
                 QWidget* parent = nullptr);
    ~RequestLists() override;

    void set(const MainContent& content);

    // The total editor: at most one row at a time.
    const std::optional<std::string>& editingId() const { return editingId_; }
    double editedTotal() const { return editedTotal_; }
    void toggleEditing(const std::string& id);
    void setEditedTotal(double seconds);
    void confirmEditing();
    void cancelEditing();

    // The row widget of a request (for tests and pictures); null when it isn't listed.
    QWidget* rowOf(const std::string& id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Row;
    class ArchiveRow;
    class ArchiveChunk;
    void syncRows(const std::vector<ListRow>& rows, QVBoxLayout* column, std::vector<std::string>& order);
    void syncArchive(const MainContent& content);
    Row* findRow(const std::string& id) const;
    // Builds the archive rows that lie within a screen of the visible part of the scroll area.
    void fillVisibleArchive();
    void fillVisibleArchiveSoon();
    QAbstractScrollArea* scrollArea();

    ListActions actions_;
    CommandSurface* commands_;
    std::string brixWebBase_;
    std::optional<std::string> editingId_;
    double editedTotal_ = 0;

    QVBoxLayout* activeColumn_;
    ThemedLabel* noActive_;
    SectionLabel* pausedLabel_;
    QVBoxLayout* pausedColumn_;
    QWidget* archiveBox_;
    QVBoxLayout* archiveColumn_;
    ThemedLabel* noHistory_;
    FlatButton* more_;
    std::map<std::string, Row*> rows_;
    std::vector<std::string> activeOrder_;
    std::vector<std::string> pausedOrder_;
    SharedList<ArchiveGroup> archiveShown_;
    // The archive's rows in runs, each built only when it comes near the visible part: a long
    // archive costs the memory of what the user looks at.
    std::vector<ArchiveChunk*> chunks_;
    QAbstractScrollArea* scrollArea_ = nullptr;
    bool fillPending_ = false;
    bool archiveDrawn_ = false;
    MainContent last_;
};

} // namespace chronar
