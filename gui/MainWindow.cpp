#include "gui/MainWindow.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

#include "files/LiveTemporaries.h"
#include "gui/AdvancedTab.h"
#include "gui/BusyIndicator.h"
#include "gui/CSVTab.h"
#include "gui/DSATab.h"
#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "gui/SpectrogramTab.h"
#include "gui/StartTimeField.h"
#include "gui/StatusLabel.h"
#include "gui/TkProgress.h"
#include "gui/TkStatus.h"
#include "gui/WindowOperations.h"
#include "live/ExternalDestroyWatch.h"
#include "live/LiveAnimationPlayer.h"
#include "recording/RecordingSummary.h"
#include "render/DSADisplay.h"
#include "render/RequestMessages.h"
#include "render/ShownChannels.h"
#include "settings/Resolutions.h"
#include "settings/Version.h"

namespace {
const char* const kTabCaptions[] = {"DSA", "Spectrogram", "CSV", "Advanced"};

// Buttons and entries get only a size; family and style stay the toolkit's.
void set_bare_size_font(QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSize(10);
    widget->setFont(font);
}

// The local EDF files among dropped URLs (ending ".edf" in any case), in drop order.
std::vector<std::string> dropped_edf_files(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.endsWith(QStringLiteral(".edf"), Qt::CaseInsensitive))
            paths.push_back(QFile::encodeName(path).toStdString());
    }
    return paths;
}

std::vector<std::string> resolution_names()
{
    std::vector<std::string> names;
    for (const auto& r : resolutions()) names.push_back(r.name);
    return names;
}

std::vector<std::string> channel_names()
{
    std::vector<std::string> names;
    for (const auto& c : channel_map()) names.push_back(c.name);
    return names;
}

const char* const kProgressStyle =
    "QProgressBar { border: 1px solid darkgray; background-color: lightgray; min-height: 14px; }"
    "QProgressBar::chunk { background-color: lightgreen;"
    " border-top: 1px solid white; border-left: 1px solid white;"
    " border-bottom: 1px solid gray; border-right: 1px solid gray; }";
}  // namespace

MainWindow::MainWindow(std::unique_ptr<DSADisplay> renderer,
                       const std::optional<std::string>& ffmpeg_location,
                       std::unique_ptr<FileDialogs> dialogs, std::ostream& console)
    : renderer_(std::move(renderer)), dialogs_(std::move(dialogs)), console_(console)
{
    setWindowTitle(QStringLiteral("Orvanta v") + QString::fromLatin1(kOrvantaVersion));

    // The grid keeps its natural size, anchored top left, when the window grows.
    auto* outer = new QVBoxLayout(this);
    auto* across = new QHBoxLayout;
    grid_ = new QGridLayout;
    across->addLayout(grid_);
    across->addStretch(1);
    outer->addLayout(across);
    outer->addStretch(1);

    // Row 0: input.
    add_row_label(0, "EDF File");
    input_entry_ = add_entry(0, true);
    input_button_ = add_button(0, "Select Input");
    connect(input_button_, &QPushButton::clicked, this, guarded([this] { get_input_file(); }));

    output_filetypes_ = supported_output_filetypes(ffmpeg_location.has_value());
    default_output_filetype_ = default_output_filetype(ffmpeg_location.has_value());

    // Row 1: output.
    add_row_label(1, "Output File");
    output_entry_ = add_entry(1, true);
    output_button_ = add_button(1, "Select Output");
    connect(output_button_, &QPushButton::clicked, this, guarded([this] { get_output_file(); }));

    // Row 2: resolution; the handler runs once so the default entry reaches the settings.
    resolution_menu_ = add_menu(2, resolution_names(), kDefaultResolution);
    connect(resolution_menu_, &QComboBox::activated, this, guarded([this] { set_resolution(); }));
    add_row_label(2, "Output Resolution");
    set_resolution();

    // Row 3: channel; channel_number keeps its default 0 ("L1") until a selection.
    // Beside the menu: which signal of the loaded recording the choice takes.
    channel_menu_ = add_menu(3, channel_names(), channel_map().front().name);
    grid_->removeWidget(channel_menu_);
    auto* channel_row = new QHBoxLayout;
    channel_row->setContentsMargins(0, 0, 0, 0);
    channel_row->addWidget(channel_menu_);
    channel_signal_label_ = new QLabel(this);
    channel_row->addWidget(channel_signal_label_);
    channel_row->addStretch(1);
    grid_->addLayout(channel_row, 3, 1);
    connect(channel_menu_, &QComboBox::activated, this, guarded([this] { set_channel_num(); }));
    add_row_label(3, "EEG Channel");

    // Row 4: start time in minutes; never refreshed from the settings afterwards.
    add_row_label(4, "Start Time (min)");
    start_time_var_ = std::make_unique<StartTimeField>(this);
    QLineEdit* start_entry = start_time_var_->entry();
    set_bare_size_font(start_entry);
    set_width_in_chars(start_entry, kCommonWidth);
    start_time_var_->set(renderer_->processingSettings.T_slow / 60.0);
    grid_->addWidget(start_entry, 4, 1, Qt::AlignLeft);

    // Row 5: the notebook.
    notebook_ = new QTabWidget(this);
    for (const char* caption : kTabCaptions) {
        auto* frame = new QWidget(notebook_);
        new QGridLayout(frame);
        tab_frames_.push_back(frame);
        notebook_->addTab(frame, QString::fromLatin1(caption));
    }
    grid_->addWidget(notebook_, 5, 0, 1, 3);

    // Row 6: the status line, across the grid, elided to its width.
    status_label_ = new StatusLabel(this);
    grid_->addWidget(status_label_, 6, 0, 1, 3);
    broadcaster_ = std::make_unique<TkStatus>(this, status_label_, console_);
    renderer_->broadcaster = broadcaster_.get();
    // Animations that are not saved play in a window of their own.
    animation_player_ = std::make_unique<LiveAnimationPlayer>(renderer_->graphicsSettings.renderSettings);
    renderer_->set_animation_player(animation_player_.get());

    // Row 7: the progress bar.
    progress_bar_ = new QProgressBar(this);
    progress_bar_->setOrientation(Qt::Horizontal);
    progress_bar_->setRange(0, 100);
    progress_bar_->setValue(0);
    progress_bar_->setTextVisible(false);
    progress_bar_->setStyleSheet(QString::fromLatin1(kProgressStyle));
    progress_bar_->setMinimumWidth(qRound(1.5 * kCommonWidth));
    grid_->addWidget(progress_bar_, 7, 0, 1, 2);
    progress_object_ = std::make_unique<TkProgress>(this, progress_bar_);
    busy_ = new BusyIndicator(this, progress_bar_);
    // Beside it, Cancel: enabled while an operation runs.
    cancel_button_ = add_button(7, "Cancel");
    operations_ = new WindowOperations(this, *progress_object_, *broadcaster_, cancel_button_, std::cerr);
    // The recording is loaded without samples; the channels an output has shown are kept.
    operations_->set_after_output([this] { keep_shown_channels(*renderer_); });
    for (QWidget* starter :
         std::initializer_list<QWidget*>{input_button_, output_button_, resolution_menu_, channel_menu_})
        operations_->add_starter(starter);

    QGridLayout* dsa_grid = tab_grid(tab_frames_[0]);
    dsa_grid->setColumnMinimumWidth(2, kCommonWidth);
    dsa_grid->setColumnStretch(2, 1);

    create_dsa_tab(*renderer_, *progress_object_, tab_frames_[0], *start_time_var_);
    create_spectrogram_tab(*renderer_, *progress_object_, tab_frames_[1], *start_time_var_);
    create_csv_tab(*renderer_, *progress_object_, tab_frames_[2], *start_time_var_);
    create_advanced_tab(*renderer_, tab_frames_[3]);

    // EDF files dropped anywhere on the window load as if picked. The entries take text
    // drops themselves, so a drop of EDF files is taken from them first.
    setAcceptDrops(true);
    for (QLineEdit* entry : findChildren<QLineEdit*>()) entry->installEventFilter(this);

    // Nothing is left to close once the window is gone, so the program ends.
    destroy_watch_ = std::make_unique<ExternalDestroyWatch>(this, [this] {
        operations_->request_cancel();
        QCoreApplication::exit(0);
    });
}

MainWindow::~MainWindow()
{
    // However the window ends (Quit, closed, destroyed from outside), an output still
    // being written now would be left as half a file: remove its temporary.
    remove_live_temporaries();
    if (renderer_) {
        renderer_->broadcaster = nullptr;
        renderer_->set_animation_player(nullptr);
    }
}

QLabel* MainWindow::add_row_label(int row, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), this);
    label->setFont(label_font());
    grid_->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* MainWindow::add_entry(int row, bool read_only)
{
    auto* entry = new QLineEdit(this);
    entry->setReadOnly(read_only);
    set_bare_size_font(entry);
    set_width_in_chars(entry, kCommonWidth);
    grid_->addWidget(entry, row, 1, Qt::AlignLeft);
    return entry;
}

QPushButton* MainWindow::add_button(int row, const char* text)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    set_bare_size_font(button);
    grid_->addWidget(button, row, 2);
    return button;
}

QComboBox* MainWindow::add_menu(int row, const std::vector<std::string>& entries, std::string_view initial)
{
    auto* menu = new QComboBox(this);
    for (const auto& e : entries) menu->addItem(QString::fromStdString(e));
    menu->setCurrentText(QString::fromUtf8(initial.data(), static_cast<qsizetype>(initial.size())));
    grid_->addWidget(menu, row, 1, Qt::AlignLeft);
    return menu;
}

void MainWindow::get_input_file()
{
    const std::vector<std::string> picked = dialogs_->get_open_file_names(
        this, "Select EDF Case File(s)", {{"edf file", "*.edf"}, {"All files", "*.*"}});
    // A cancel keeps the entry, which goes on naming the recording still loaded.
    if (picked.empty()) return;
    load_input_files(picked);
}

void MainWindow::load_input_files(const std::vector<std::string>& paths)
{
    QString text;
    for (const auto& path : paths) text += QFile::decodeName(QByteArray::fromStdString(path)) + ';';
    input_entry_->setText(text);
    input_entry_->setCursorPosition(0);  // show the start of a long text
    QStringList full_paths;
    for (const auto& path : paths)
        full_paths << QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath();
    input_entry_->setToolTip(full_paths.join('\n'));
    operations_->run([&] {
        renderer_->load_eeg_data(paths);
        // What was loaded, and which signal each channel choice takes: the loader goes
        // by position, so a user must be able to see it.
        if (renderer_->eegData) console_ << recording_summary(*renderer_->eegData) << std::flush;
    });
    show_channel_signal();
}

void MainWindow::show_channel_signal()
{
    QPalette palette = channel_signal_label_->palette();
    if (!renderer_->eegData) {
        channel_signal_label_->clear();
        return;
    }
    const int channel = renderer_->processingSettings.channel_number;
    if (const auto taken = channel_signal_text(*renderer_->eegData, channel)) {
        palette.setColor(QPalette::WindowText, QColor("black"));
        channel_signal_label_->setText(QString::fromStdString(*taken));
    } else {
        palette.setColor(QPalette::WindowText, QColor("red"));
        channel_signal_label_->setText(
            QString::fromStdString(channel_absence_text(*renderer_->eegData, channel).value_or("")));
    }
    channel_signal_label_->setPalette(palette);
}

void MainWindow::get_output_file()
{
    const auto path = dialogs_->get_save_file_name(this, output_filetypes_, default_output_filetype_);
    if (!path || path->empty()) {
        console_ << "File selection canceled." << std::endl;
        return;
    }
    output_entry_->setText(QFile::decodeName(QByteArray::fromStdString(*path)));
    output_entry_->setCursorPosition(0);
    renderer_->outputFileName = *path;
}

void MainWindow::set_resolution()
{
    apply_resolution(renderer_->graphicsSettings.renderSettings,
                     resolution_menu_->currentText().toStdString());
}

void MainWindow::set_channel_num()
{
    renderer_->processingSettings.channel_number =
        channel_number_of(channel_menu_->currentText().toStdString());
    show_channel_signal();
}

void MainWindow::quit_me()
{
    console_ << "Closing App..." << std::endl;
    // exit() rather than quit(): quit() would first ask every window to close again.
    QCoreApplication::exit(0);
}

bool MainWindow::take_drag(QDropEvent* event)
{
    if (dropped_edf_files(event->mimeData()).empty()) return false;
    // No load while an operation runs: the drop is taken, and refused.
    if (operations_->running()) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    return true;
}

bool MainWindow::take_drop(QDropEvent* event)
{
    const std::vector<std::string> paths = dropped_edf_files(event->mimeData());
    if (paths.empty()) return false;
    if (operations_->running()) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    run_guarded([&] { load_input_files(paths); });
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!take_drag(event)) event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!take_drag(event)) event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!take_drop(event)) event->ignore();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return take_drag(static_cast<QDropEvent*>(event));
    case QEvent::Drop:
        return take_drop(static_cast<QDropEvent*>(event));
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // During an operation: it is cancelled, and the window closes once it has returned
    // and its temporaries are gone.
    if (!operations_->accept_close([this] { close(); })) {
        event->ignore();
        return;
    }
    run_guarded([this] { quit_me(); });
    event->accept();
}
