#include <shell/program_entry.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tarn::RunWorkstationGuarded();
}
