// The settings summary on the "Лог Файл" tab and its text file.
#include "atomic_save.h"
#include "settings_summary.h"
#include "tform1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Why a name that exists cannot take the summary, empty when it is a regular file or new.
// Opening a FIFO to write blocks until someone reads it, and writing beside a device and
// renaming over it would put a regular file in the device's place: both are refused.
QString notARegularFile(const QString &fileName)
{
    const auto text = [](const char *reason) {
        return QCoreApplication::translate("TForm1", reason);
    };
#ifdef Q_OS_UNIX
    // stat follows a symlink to what it names. A folder, or a name that cannot be looked at,
    // is left to the save, which then reports the system's reason.
    struct stat status = {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0 || S_ISREG(status.st_mode) ||
        S_ISDIR(status.st_mode)) {
        return {};
    }
    if (S_ISFIFO(status.st_mode)) {
        return text(QT_TRANSLATE_NOOP("TForm1", "It is a pipe (FIFO), not a regular file."));
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return text(QT_TRANSLATE_NOOP("TForm1", "It is a device, not a regular file."));
    }
#else
    const QFileInfo info(fileName);
    if (!info.exists() || info.isFile() || info.isDir()) {
        return {};
    }
#endif
    return text(QT_TRANSLATE_NOOP("TForm1", "It is not a regular file."));
}

QString cannotCreate(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace

void TForm1::FillSettingsSummary()
{
    UpdateSettingLabels();
    Memo1->clear();
    std::array<int, 7> positions{};
    const auto rows = SettingRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        positions[i] = rows[i].upDown->position();
    }
    const QRadioButton *selected = RadioButton1->isChecked() ? RadioButton1 : RadioButton2;
    for (const QString &line : settingsSummaryLines(positions, selected->text())) {
        Memo1->appendPlainText(line);
    }
}

void TForm1::TabSheet4Show()
{
    FillSettingsSummary();
}

QString TForm1::chooseSaveFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("txt (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The dialog itself does not ask about an existing file: the summary replaces it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void TForm1::showSaveError(const QString &message)
{
    QMessageBox::critical(this, QStringLiteral("Calvento"), message);
}

void TForm1::setSaveHooksForTest(std::function<QString()> chooseFile,
                                 std::function<void(const QString &)> showError,
                                 std::function<bool(const QString &, const QString &)> replaceFile)
{
    m_chooseFileHook = std::move(chooseFile);
    m_saveErrorHook = std::move(showError);
    m_replaceFileHook = std::move(replaceFile);
}

// The file dialog saw the name that was typed, not the .txt name it becomes: a file of that
// name was never shown to the operator, so it is replaced only when they say so. A name that
// stays as typed was the operator's own choice in the dialog and is not asked about.
bool TForm1::mayReplace(const QString &chosen, const QString &fileName)
{
    const QFileInfo target(fileName);
    if (fileName == chosen || !(target.exists() || target.isSymLink())) {
        return true;
    }
    if (m_replaceFileHook) {
        return m_replaceFileHook(chosen, fileName);
    }
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Calvento"),
                         tr("„%1“ се записва като „%2“, а такъв файл вече има.")
                             .arg(QFileInfo(chosen).fileName(), target.fileName()),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setInformativeText(
        tr("Да бъде ли заменен %1?").arg(QDir::toNativeSeparators(fileName)));
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void TForm1::Image2Click()
{
    const QString chosen = m_chooseFileHook ? m_chooseFileHook() : chooseSaveFile();
    if (chosen.isEmpty()) {
        return;
    }
    const QString fileName = summaryFileName(chosen);
    if (!mayReplace(chosen, fileName)) {
        return;
    }
    const QString error = SaveSummary(fileName);
    if (error.isEmpty()) {
        return;
    }
    if (m_saveErrorHook) {
        m_saveErrorHook(error);
    } else {
        showSaveError(error);
    }
}

// Writes beside the target and replaces it only when everything was written, so a failed
// save never leaves a truncated file where a good one stood. The file is unbuffered so that a
// short write shows here: QSaveFile would otherwise commit what a full disk let through.
// Returns the error to show, empty on success.
QString TForm1::SaveSummary(const QString &fileName)
{
    const QString refused = notARegularFile(fileName);
    if (!refused.isEmpty()) {
        return cannotCreate(fileName, refused);
    }
    // A folder where the user may not create files can still hold a file they may write: the
    // summary then goes straight into that file.
    QString reason;
    if (saveAtomically(fileName, encodeSummary(Memo1->toPlainText()), &reason, true)) {
        return {};
    }
    return cannotCreate(fileName, reason);
}
