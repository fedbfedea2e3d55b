#include "gui/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

namespace {
QStringList name_filters(const std::vector<FileTypeFilter>& filters)
{
    QStringList list;
    for (const auto& f : filters)
        list << QString::fromStdString(f.caption) + " (" + QString::fromStdString(f.pattern) + ")";
    return list;
}

// Paths go to the file system in its own encoding.
std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }
}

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
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(name_filters(filters));
    QString suffix = QString::fromStdString(default_extension);
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return local_path(chosen.front());
}
