// greylab: opens a 24-bit BMP, turns it to grey tone, binarises it or applies a 3×3 mask,
// and saves the result. The command line is not read; the exit code is 0, but 128 + N when
// signal N (SIGTERM, SIGINT, SIGHUP) stops it.

#include <QDir>
#include <QIcon>
#include <exception>

#include "platform/widgets/TApplication.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

int main(int argc, char** argv) {
    using namespace greylab;
    // Before the toolkit starts any thread of its own, so that each inherits the blocked
    // signals.
    const SavesOnStop stop;
    TApplication application(argc, argv);
    // The desktop file's name ties the windows to the menu entry; the icon covers every
    // window. The build compiles in the sizes it rendered, so the list is read, not assumed.
    QApplication::setDesktopFileName(QStringLiteral(GREYLAB_APP_ID));
    QIcon icon;
    for (const QFileInfo& size : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
        icon.addFile(size.filePath());
    QApplication::setWindowIcon(icon);
    try {
        // A window that cannot be made has shown its failure; the program then ends.
        if (application.CreateForm(Form1) && application.CreateForm(Form2) &&
            application.CreateForm(Form3))
            application.Run();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
    }
    return 0;
}
