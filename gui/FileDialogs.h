#pragma once
#include <optional>
#include <string>
#include <vector>

#include "gui/OutputFileTypes.h"

class QWidget;

// The window's file dialogs, behind an interface so that a test can pick or cancel.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Several existing files; empty when cancelled. Paths in the dialog's order.
    virtual std::vector<std::string> get_open_file_names(QWidget* parent, const std::string& title,
                                                         const std::vector<FileTypeFilter>& filters) = 0;
    // A path to save to, or none when cancelled. The dialog opens on the filter of
    // default_extension (initial_output_filter); a typed name without an ending gets
    // the selected filter's ending, default_extension under "All files"
    // (typed_name_ending).
    virtual std::optional<std::string> get_save_file_name(QWidget* parent,
                                                          const std::vector<FileTypeFilter>& filters,
                                                          const std::string& default_extension) = 0;
};

// Qt's own dialogs. The save dialog is Qt's widget dialog, not the desktop's, because
// only there the added ending can follow the filter chosen at the moment of saving.
class QtFileDialogs : public FileDialogs {
public:
    std::vector<std::string> get_open_file_names(QWidget* parent, const std::string& title,
                                                 const std::vector<FileTypeFilter>& filters) override;
    std::optional<std::string> get_save_file_name(QWidget* parent, const std::vector<FileTypeFilter>& filters,
                                                  const std::string& default_extension) override;
};
