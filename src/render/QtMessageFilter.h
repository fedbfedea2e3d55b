#pragma once

// Drops Qt's "QStandardPaths: XDG_RUNTIME_DIR not set, ..." line, which every run under
// cron, in a container or through su printed although nothing here uses that folder;
// every other Qt message goes on to the handler that was installed before.
void drop_runtime_dir_warning();
