#include <QTextCodec>

#include <Gui/Application.h>

int main(int argc, char** argv)
{
    // 8-bit literals are UTF-8 in Qt 5, so only the locale codec is set here.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("System"));

    Gui::Application application(argc, argv);
    return Gui::Application::exec();
}
