#pragma once
#include <iosfwd>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "gui/FileDialogs.h"
#include "gui/OutputFileTypes.h"

class BusyIndicator;
class DSADisplay;
class ExternalDestroyWatch;
class LiveAnimationPlayer;
class QComboBox;
class QDropEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class StartTimeField;
class TkProgress;
class TkStatus;
class WindowOperations;

// The program's one window. Owns the renderer, the status broadcaster (stored into the
// renderer), the progress sink (handed to the DSA, Spectrogram and CSV tabs) and the
// live animation player (installed in the renderer). Built row by row in the
// constructor, which also runs set_resolution once and the four tab builders. Every
// handler runs inside the slot guard; loads and the tabs' outputs run as operations
// (WindowOperations: one at a time, "Cancel" beside the progress bar, failures on the
// status line). A native window destroyed from outside (not closed) cancels a running
// operation and ends the main loop too, without the close request's line.
class MainWindow : public QWidget {
public:
    // `ffmpeg_location` is what encoder discovery found; it fixes the save dialog's
    // filters and default extension. `console` receives the window's console lines.
    MainWindow(std::unique_ptr<DSADisplay> renderer, const std::optional<std::string>& ffmpeg_location,
               std::unique_ptr<FileDialogs> dialogs = std::make_unique<QtFileDialogs>(),
               std::ostream& console = std::cout);
    ~MainWindow() override;

    // "Select Input": pick EDF files, then load_input_files; a cancel changes nothing.
    void get_input_file();
    // Shows each path followed by ";" in the input entry and loads the files, with the
    // busy signs. Picked and dropped files both come here.
    void load_input_files(const std::vector<std::string>& paths);
    // "Select Output": pick the output file; a cancel prints "File selection canceled.".
    void get_output_file();
    // Resolution drop-down: figure size and dpi of the selected entry.
    void set_resolution();
    // Channel drop-down: channel_number of the selected entry.
    void set_channel_num();
    // Close request: "Closing App..." and the main loop ends. During an operation the
    // request cancels it, and the window closes once it has returned.
    void quit_me();
    // Beside the channel menu: the signal the choice takes of the loaded recording
    // (label and rate), or in red that the recording has no such signal; empty
    // without a recording. Shown after every load and channel selection.
    void show_channel_signal();

    DSADisplay& renderer() { return *renderer_; }
    TkStatus& broadcaster() { return *broadcaster_; }
    TkProgress& progress_object() { return *progress_object_; }
    StartTimeField& start_time_var() { return *start_time_var_; }

    QGridLayout* grid() const { return grid_; }
    QLineEdit* input_entry() const { return input_entry_; }
    QPushButton* input_button() const { return input_button_; }
    QLineEdit* output_entry() const { return output_entry_; }
    QPushButton* output_button() const { return output_button_; }
    QComboBox* resolution_menu() const { return resolution_menu_; }
    QComboBox* channel_menu() const { return channel_menu_; }
    QTabWidget* notebook() const { return notebook_; }
    QWidget* tab_frame(int index) const { return tab_frames_.at(static_cast<size_t>(index)); }
    QLabel* status_label() const { return status_label_; }  // a StatusLabel
    QProgressBar* progress_bar() const { return progress_bar_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QLabel* channel_signal_label() const { return channel_signal_label_; }
    WindowOperations& operations() { return *operations_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Local files ending ".edf" dropped anywhere on the window, its entries included,
    // are loaded as if picked (the other dropped files are left out); a drop without
    // one is refused, and an entry then takes text drops as usual.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* add_row_label(int row, const char* text);
    QLineEdit* add_entry(int row, bool read_only);
    QPushButton* add_button(int row, const char* text);
    QComboBox* add_menu(int row, const std::vector<std::string>& entries, std::string_view initial);
    bool take_drag(QDropEvent* event);
    bool take_drop(QDropEvent* event);

    std::unique_ptr<DSADisplay> renderer_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::ostream& console_;
    std::vector<FileTypeFilter> output_filetypes_;
    std::string default_output_filetype_;
    std::unique_ptr<TkStatus> broadcaster_;
    std::unique_ptr<TkProgress> progress_object_;
    std::unique_ptr<LiveAnimationPlayer> animation_player_;  // installed in the renderer
    std::unique_ptr<StartTimeField> start_time_var_;
    std::unique_ptr<ExternalDestroyWatch> destroy_watch_;

    // Widgets, owned by their Qt parent.
    QGridLayout* grid_ = nullptr;
    QLineEdit* input_entry_ = nullptr;
    QPushButton* input_button_ = nullptr;
    QLineEdit* output_entry_ = nullptr;
    QPushButton* output_button_ = nullptr;
    QComboBox* resolution_menu_ = nullptr;
    QComboBox* channel_menu_ = nullptr;
    QTabWidget* notebook_ = nullptr;
    std::vector<QWidget*> tab_frames_;
    QLabel* status_label_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QLabel* channel_signal_label_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    WindowOperations* operations_ = nullptr;  // a child of the window
};
