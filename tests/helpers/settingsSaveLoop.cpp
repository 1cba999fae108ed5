// Saves the settings file over and over, with texts that change every time,
// until it is killed. Used to check that a kill at any moment leaves a whole
// settings file behind.
#include <iostream>
#include <string>

#include "files/DataFileError.h"
#include "files/SettingsFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: settingsSaveLoop SETTINGS_FILE\n";
        return 2;
    }
    for (long i = 0;; ++i) {
        std::string n = std::to_string(i);
        // Texts of varying length, so a torn write would show.
        const Settings texts{n, "pw-" + std::string(static_cast<size_t>(i % 97), 'x'), "映像" + n, n};
        try {
            SettingsFile::save(texts, argv[1]);
        } catch (const DataFileError& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        if (i == 0) std::cout << "saving" << std::endl;
    }
}
