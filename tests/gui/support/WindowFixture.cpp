/*
 * Drives a real MainWindow through synthetic keys, clicks and scripted dialog answers. The pick
 * functions queue an answer before they click, because the click is what makes the window ask the
 * dialogs, which take answers from the front. Tab helpers find widgets by grid cell, and the
 * status helpers read back what the window shows.
 */
#include "gui/support/WindowFixture.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <stdexcept>

#include <gtest/gtest.h>

#include "gui/StatusLabel.h"
#include "render/DSADisplay.h"

std::vector<std::string> ScriptedDialogs::get_open_file_names(QWidget*, const std::string& title,
                                                              const std::vector<FileTypeFilter>& filters)
{
    // Runs before anything is recorded or taken, so a throw from the hook leaves the queued answer
    // for the next call.
    if (before_open) before_open();
    open_title = title;
    open_filters = filters;
    // An empty queue is a mistake in the test; a queued empty vector is a cancel.
    if (open_answers.empty()) throw std::logic_error("the test gave the open dialog no answer");
    auto answer = open_answers.front();
    open_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::get_save_file_name(QWidget*,
                                                               const std::vector<FileTypeFilter>& filters,
                                                               const std::string& default_extension)
{
    save_filters = filters;
    save_extension = default_extension;
    if (save_answers.empty()) throw std::logic_error("the test gave the save dialog no answer");
    auto answer = save_answers.front();
    save_answers.pop_front();
    return answer;
}

WindowFixture::WindowFixture(std::optional<std::string> ffmpeg, std::unique_ptr<DSADisplay> renderer)
{
    auto scripted = std::make_unique<ScriptedDialogs>();
    // Taken before the move below empties `scripted`; ownership passes to the window, and this
    // pointer only observes.
    dialogs = scripted.get();
    if (!renderer) renderer = std::make_unique<DSADisplay>();
    // `console` is declared before `window`, so it is destroyed later and the window can write to
    // it until its end.
    window = std::make_unique<MainWindow>(std::move(renderer), ffmpeg, std::move(scripted), console);
}

QWidget* WindowFixture::at(int row, int column) const
{
    auto* item = window->grid()->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

void WindowFixture::show()
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("the window was not exposed");
}

void WindowFixture::pick_input(const std::vector<std::string>& paths)
{
    dialogs->open_answers.push_back(paths);
    click(window->input_button());
}

void WindowFixture::pick_output(const std::string& path)
{
    dialogs->save_answers.push_back(path);
    click(window->output_button());
}

void WindowFixture::open_tab(int index)
{
    window->notebook()->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

QGridLayout* WindowFixture::tab_grid(int index) const
{
    return qobject_cast<QGridLayout*>(window->tab_frame(index)->layout());
}

QWidget* WindowFixture::tab_at(int index, int row, int column) const
{
    QLayoutItem* item = tab_grid(index)->itemAtPosition(row, column);
    if (!item) return nullptr;
    if (item->widget()) return item->widget();
    // Unwraps a box only when it holds exactly one item; a box with two gives null.
    if (QLayout* box = item->layout(); box && box->count() == 1) return box->itemAt(0)->widget();
    return nullptr;
}

QLineEdit* WindowFixture::tab_entry(int index, int row) const
{
    return qobject_cast<QLineEdit*>(tab_at(index, row, 2));
}

QPushButton* WindowFixture::tab_button(int index, int row) const
{
    // Null for an empty cell and for a widget of another type alike; click() turns that null into
    // an exception.
    return qobject_cast<QPushButton*>(tab_at(index, row, 1));
}

std::string WindowFixture::status() const
{
    // The full text: the line itself may be elided to the window's width.
    if (auto* line = qobject_cast<StatusLabel*>(window->status_label()))
        return line->full_text().toStdString();
    return window->status_label()->text().toStdString();
}

std::string WindowFixture::status_colour() const
{
    return window->status_label()->palette().color(QPalette::WindowText).name().toStdString();
}

void type_into(QLineEdit* entry, const std::string& text)
{
    // With everything selected, the first key replaces the old text; empty text sends no keys,
    // hence the Delete.
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(entry, Qt::Key_Delete);
    else
        QTest::keyClicks(entry, QString::fromStdString(text));
}

void click(QWidget* widget)
{
    if (!widget) throw std::logic_error("no widget to click");
    QTest::mouseClick(widget, Qt::LeftButton);
}

void choose(QComboBox* menu, const QString& text)
{
    const int index = menu->findText(text);
    // A failed ASSERT returns from this function only; the calling test runs on with the menu
    // unchanged.
    ASSERT_GE(index, 0) << text.toStdString();
    menu->setCurrentIndex(index);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so it is emitted by hand,
    // even if the index was already current.
    emit menu->activated(index);
}
