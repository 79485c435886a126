// One feature of the main window's list found by its type, for the few that
// work with another (the measurements window measures the references) and
// for tests.
#ifndef VANTOR_FIND_FEATURE_H
#define VANTOR_FIND_FEATURE_H

#include <memory>

#include "mainframe.h"

template <class Kind>
Kind* FindFeature(const MainFrame& frame) {
    for (const std::unique_ptr<Feature>& feature : frame.features) {
        if (auto* found = dynamic_cast<Kind*>(feature.get()))
            return found;
    }
    return nullptr;
}

#endif  // VANTOR_FIND_FEATURE_H
