// Qt's real save dialog, driven as a user would: pick a row of the type list, type a
// name, press Save.
#include "gui/FileDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>

#include "support/TempDir.h"

namespace {

struct Answer {
    std::optional<std::string> path;
    QString opened_on;  // the row selected when the dialog appeared
};

// Opens the save dialog and, once it shows, hands it to `act`.
Answer save_as_user(const std::vector<FileTypeFilter>& filters, const std::string& default_extension,
                    const std::function<void(QFileDialog&)>& act)
{
    Answer answer;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll.stop();
        answer.opened_on = dialog->selectedNameFilter();
        act(*dialog);
        if (dialog->isVisible()) dialog->reject();  // a failed step must not leave it open
    });
    poll.start();
    answer.path = QtFileDialogs().get_save_file_name(nullptr, filters, default_extension);
    return answer;
}

// What the user does in the dialog, in `folder`: choose the row starting with `row`
// (none: keep the row it opened on) and type `name`, in that order or the other way
// round, then press Save.
std::function<void(QFileDialog&)> choose_type_save(const QString& row, const QString& folder,
                                                   const QString& name, bool type_first)
{
    return [=](QFileDialog& dialog) {
        dialog.setDirectory(folder);
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(types && edit && buttons);
        if (type_first) edit->setText(name);
        if (!row.isEmpty()) {
            // A pick in the list: the current row changes, then the pick is announced.
            const int index = types->findText(row, Qt::MatchStartsWith);
            ASSERT_GE(index, 0) << row.toStdString();
            types->setCurrentIndex(index);
            emit types->activated(index);
            emit types->textActivated(types->itemText(index));
        }
        if (!type_first) edit->setText(name);
        buttons->button(QDialogButtonBox::Save)->click();
    };
}

}  // namespace

TEST(FileDialogs, SaveDialogAddsTheChosenRowsEndingToABareName)
{
    TempDir tmp;
    const QString folder = QString::fromStdString(tmp.path().string());
    struct Case {
        bool ffmpeg;
        QString row, typed;
        bool type_first;
        std::string saved;
    };
    const Case cases[] = {
        {true, "", "dsa_l1", false, "dsa_l1.mp4"},  // the row it opens on
        {true, "PNG files", "dsa_l1", false, "dsa_l1.png"},
        {true, "SVG files", "dsa_l1", false, "dsa_l1.svg"},
        {true, "PDF files", "dsa_l1", false, "dsa_l1.pdf"},
        {true, "All files", "dsa_l1", false, "dsa_l1.mp4"},
        {false, "All files", "dsa_l1", false, "dsa_l1.png"},
        {false, "CSV files", "dsa_l1.stl", false, "dsa_l1.stl"},  // a typed ending stays
        {true, "PNG files", "dsa_l1", true, "dsa_l1.png"},
        {true, "JPG files", "dsa_l1.png", true, "dsa_l1.jpg"},  // Qt follows the new row
        {true, "All files", "dsa_l1.svg", true, "dsa_l1.svg"},  // not "dsa_l1.*"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.row + " " + c.typed + (c.type_first ? " typed first" : "")).toStdString());
        const std::string default_extension = default_output_filetype(c.ffmpeg);
        const Answer answer = save_as_user(supported_output_filetypes(c.ffmpeg), default_extension,
                                           choose_type_save(c.row, folder, c.typed, c.type_first));
        EXPECT_EQ(answer.opened_on, c.ffmpeg ? "Video files (*.mp4)" : "PNG files (*.png)");
        EXPECT_EQ(answer.path, (tmp / c.saved).string());
    }
}

TEST(FileDialogs, SaveDialogCancelGivesNothing)
{
    const Answer answer =
        save_as_user(supported_output_filetypes(true), ".mp4", [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(answer.path, std::nullopt);
}
