#pragma once
#include <optional>
#include <string>
#include <vector>

#include "media/FfmpegDiscovery.h"

class QWidget;

// The window's file dialogs, behind an interface so that a test can pick or cancel.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Several existing files; empty when cancelled. Paths in the dialog's order.
    virtual std::vector<std::string> get_open_file_names(QWidget* parent, const std::string& title,
                                                         const std::vector<FileTypeFilter>& filters) = 0;
    // A path to save to, or none when cancelled. default_extension (".png") is added
    // to a typed name without one.
    virtual std::optional<std::string> get_save_file_name(QWidget* parent,
                                                          const std::vector<FileTypeFilter>& filters,
                                                          const std::string& default_extension) = 0;
};

class QtFileDialogs : public FileDialogs {
public:
    std::vector<std::string> get_open_file_names(QWidget* parent, const std::string& title,
                                                 const std::vector<FileTypeFilter>& filters) override;
    std::optional<std::string> get_save_file_name(QWidget* parent, const std::vector<FileTypeFilter>& filters,
                                                  const std::string& default_extension) override;
};
