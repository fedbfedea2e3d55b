#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/FileDialogs.h"
#include "gui/MainWindow.h"

class QComboBox;
class QGridLayout;
class QString;
class QLineEdit;
class QPushButton;
class QWidget;

// Answers the window's dialogs from queues and remembers what it was asked.
class ScriptedDialogs : public FileDialogs {
public:
    std::deque<std::vector<std::string>> open_answers;    // empty vector: cancel
    std::deque<std::optional<std::string>> save_answers;  // none: cancel
    std::function<void()> before_open;                    // may throw

    std::string open_title;
    std::vector<FileTypeFilter> open_filters, save_filters;
    std::string save_extension;

    std::vector<std::string> get_open_file_names(QWidget*, const std::string& title,
                                                 const std::vector<FileTypeFilter>& filters) override;
    std::optional<std::string> get_save_file_name(QWidget*, const std::vector<FileTypeFilter>& filters,
                                                  const std::string& default_extension) override;
};

// The real window over a fresh renderer, its dialogs scripted and its console kept.
struct WindowFixture {
    std::ostringstream console;
    ScriptedDialogs* dialogs;
    std::unique_ptr<MainWindow> window;

    // `renderer` may carry settings that the tabs read when they are built.
    explicit WindowFixture(std::optional<std::string> ffmpeg = std::string("/usr/bin/ffmpeg"),
                           std::unique_ptr<DSADisplay> renderer = nullptr);
    DSADisplay& renderer() { return window->renderer(); }
    // The widget in a cell of the main window's grid, or none.
    QWidget* at(int row, int column) const;

    // Shows the window (offscreen) so that clicks land and the layout has its sizes.
    void show();
    // "Select Input" with the dialog answering `paths`; "Select Output" answering `path`.
    void pick_input(const std::vector<std::string>& paths);
    void pick_output(const std::string& path);
    // Brings tab `index` ("DSA" 0 .. "Advanced" 3) to the front, as a click on it would.
    void open_tab(int index);

    QGridLayout* tab_grid(int index) const;
    // The widget in a cell of a tab's grid; for a cell that holds a box (a padded
    // button), the widget inside it.
    QWidget* tab_at(int index, int row, int column) const;
    QLineEdit* tab_entry(int index, int row) const;     // column 2 of a field row
    QPushButton* tab_button(int index, int row) const;  // column 1 of a button row

    std::string status() const;         // the status label's text
    std::string status_colour() const;  // its colour name, "#rrggbb"
};

// Replaces an entry's text by typing, as a user does: select all, then the keys.
void type_into(QLineEdit* entry, const std::string& text);
// A left click in the middle of a widget.
void click(QWidget* widget);
// What the drop-down does when the user picks an entry, re-selection included.
void choose(QComboBox* menu, const QString& text);
