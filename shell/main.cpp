/*
 * Builds the application object, then returns the guarded workstation run's result as the exit
 * code.
 */
#include <shell/program_entry.h>
#include <shell/tarn_application.h>

#include <foundation/system/file_version.h>

TARN_EMBED_FILE_VERSION(TARN_VERSION_MAJOR, TARN_VERSION_MINOR, TARN_VERSION_PATCH, 0);

int main(int argc, char **argv)
{
    tarn::TTarnApplication app(argc, argv);
    return tarn::RunWorkstationGuarded();
}
