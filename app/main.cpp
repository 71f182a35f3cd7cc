// Process entry.
#include "app/entry.h"

int main(int argc, char** argv) { return app_entry(argc, argv); }
