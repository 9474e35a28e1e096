// appcradle: runs an application package headless (see app_runner.h).
#include "app/app_runner.h"

int main(int argc, char** argv) { return app::Main(argc, argv); }
