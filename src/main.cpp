// Entry point: the application object lives in the vantor_app library so that
// tests drive the very same one.
#include <wx/app.h>

#include "Vantor.h"

int main(int argc, char** argv) {
    wxApp::SetInstance(new VantorApp());
    return wxEntry(argc, argv);
}
