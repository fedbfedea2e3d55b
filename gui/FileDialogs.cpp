#include "gui/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

namespace {
QString name_filter(const FileTypeFilter& f)
{
    return QString::fromStdString(f.caption) + " (" + QString::fromStdString(f.pattern) + ")";
}

QStringList name_filters(const std::vector<FileTypeFilter>& filters)
{
    QStringList list;
    for (const auto& f : filters) list << name_filter(f);
    return list;
}

// Paths go to the file system in its own encoding.
std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

// QFileDialog adds its default suffix (without the dot) to a file name without a ".";
// here that suffix is set from the selected row just before the dialog checks and
// returns the name, so it also holds for the overwrite question.
class OutputSaveDialog : public QFileDialog {
public:
    OutputSaveDialog(QWidget* parent, const std::vector<FileTypeFilter>& filters,
                     std::string default_extension)
        : QFileDialog(parent, QStringLiteral("Save As")), filters_(filters),
          default_extension_(std::move(default_extension))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setNameFilters(name_filters(filters_));
        if (!filters_.empty())
            selectNameFilter(name_filter(filters_[initial_output_filter(filters_, default_extension_)]));
        follow_selected_filter();
        keep_typed_ending_under_all_files();
    }

    void accept() override
    {
        follow_selected_filter();
        QFileDialog::accept();
    }

private:
    const FileTypeFilter* selected_row() const
    {
        const qsizetype row = nameFilters().indexOf(selectedNameFilter());
        return row >= 0 && static_cast<size_t>(row) < filters_.size() ? &filters_[static_cast<size_t>(row)]
                                                                      : nullptr;
    }

    void follow_selected_filter()
    {
        const FileTypeFilter* row = selected_row();
        const std::string ending = row ? typed_name_ending(*row, default_extension_) : default_extension_;
        QString suffix = QString::fromStdString(ending);
        if (suffix.startsWith('.')) suffix.remove(0, 1);
        setDefaultSuffix(suffix);
    }

    // On a pick of a row Qt puts the row's pattern ending in place of a typed one, and
    // for "*.*" that makes "case.svg" into "case.*". Under a row without an ending of
    // its own that rewrite is undone. The name field is found by the object name Qt
    // gives it; without it Qt's behaviour stays as it is.
    void keep_typed_ending_under_all_files()
    {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            previous_name_ = current_name_;
            current_name_ = text;
        });
        connect(this, &QFileDialog::filterSelected, this, [this, name] {
            const FileTypeFilter* row = selected_row();
            if (!row || filter_ending(*row)) return;
            const QString typed_suffix = QFileInfo(previous_name_).suffix();
            if (!typed_suffix.isEmpty() && name->text() == previous_name_.chopped(typed_suffix.size()) + '*')
                name->setText(previous_name_);
        });
    }

    std::vector<FileTypeFilter> filters_;
    std::string default_extension_;
    QString previous_name_, current_name_;  // the name field's last two texts
};
}  // namespace

std::vector<std::string> QtFileDialogs::get_open_file_names(QWidget* parent, const std::string& title,
                                                            const std::vector<FileTypeFilter>& filters)
{
    const QStringList picked = QFileDialog::getOpenFileNames(parent, QString::fromStdString(title), QString(),
                                                             name_filters(filters).join(";;"));
    std::vector<std::string> paths;
    for (const auto& p : picked) paths.push_back(local_path(p));
    return paths;
}

std::optional<std::string> QtFileDialogs::get_save_file_name(QWidget* parent,
                                                             const std::vector<FileTypeFilter>& filters,
                                                             const std::string& default_extension)
{
    OutputSaveDialog dialog(parent, filters, default_extension);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return local_path(chosen.front());
}
