/*
 * Runs each request as a Qt dialog built on the stack, whose exec() blocks until the user answers.
 * The two file dialogs differ only in their setup and share one runner, which preselects the
 * remembered name and replaces it only on acceptance, so cancelling keeps the old one.
 */
#include "platform/widgets/QtModalInteractions.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/widgets/TFileDialogs.h"

namespace greylab {

namespace {

// Letters with two cases become a bracket pair, so "*.B1" gives "*.[bB]1"; digits, wildcards and
// caseless letters are copied as they stand.
QString caseInsensitivePattern(const QString& pattern) {
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            out += c;
    }
    return out;
}

bool runFileDialog(QFileDialog& dialog, QString& fileName) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

}  // namespace

// Walks the parts in pairs of description and patterns. A last part without a partner is dropped,
// so empty input gives no filter. "Pictures|*.a;*.b" gives "Pictures (*.[aA] *.[bB])".
QStringList qtNameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseInsensitivePattern(p.trimmed());
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

bool QtModalInteractions::executeOpenDialog(TOpenDialog& dialog) {
    QFileDialog box;
    box.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog takes any name; opening it is what reports a missing file.
    box.setFileMode(QFileDialog::AnyFile);
    // Keeps the bracketed patterns out of the filter list, which shows the descriptions alone.
    box.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtNameFilters(dialog.Filter);
    if (!filters.isEmpty()) box.setNameFilters(filters);
    return runFileDialog(box, dialog.FileName);
}

bool QtModalInteractions::executeSaveDialog(TSaveDialog& dialog) {
    QFileDialog box;
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    // The name of an existing file is accepted without a question, so the caller gets true for it
    // as well.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(box, dialog.FileName);
}

void QtModalInteractions::showMessage(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

void QtModalInteractions::showError(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace greylab
