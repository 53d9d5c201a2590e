#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

class NoteListLayout;
class NoteRows;
class NoteWindow;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class MainWindowHost;

inline const QString APP_VERSION = QStringLiteral("5.3.2703");

// The whole window's look, set once on the central widget so that rows built later pick it up.
extern const QString MAIN_STYLE;

// A square icon button for the bottom row of the main window.
QPushButton* _make_svg_icon(const QString& symbol, int size = 36);

// The program's home window: title, version, the new-note button, one row per note and the
// buttons that act on all notes. Closing it only hides it; the program lives on in the tray.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(MainWindowHost* app);
    ~MainWindow() override;

    // Shows one row per note, in the order given; rows whose note looks as it did are kept.
    void refresh_note_list(const QList<NoteWindow*>& notes);
    // The same after `changed` reported a change of its own: when the notes are those of the
    // last refresh, only that note's row and the rows of notes shown or hidden since are looked at.
    void refresh_note_row(const QList<NoteWindow*>& notes, const NoteWindow* changed);
    void _focus_note(NoteWindow* note);
    const NoteRows& rows() const { return *_rows; }

    MainWindowHost* app_ref;
    QLabel* _notes_label = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _scroll_content = nullptr;
    NoteListLayout* _notes_list = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _build_content();
    void _add_undo_shortcut();

    std::unique_ptr<NoteRows> _rows;
};
