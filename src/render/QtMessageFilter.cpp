/*
 * Puts a filter in front of Qt's message handler, recognising the unwanted line by its opening
 * words.
 */
#include "render/QtMessageFilter.h"

#include <QString>
#include <QtGlobal>

namespace {
QtMessageHandler previous_handler = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (previous_handler) previous_handler(type, context, message);
}
}  // namespace

void drop_runtime_dir_warning()
{
    const QtMessageHandler installed = qInstallMessageHandler(filter);
    // A repeated call gets filter itself back; storing that would make it call itself endlessly.
    if (installed != filter) previous_handler = installed;
}
