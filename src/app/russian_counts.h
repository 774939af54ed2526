#pragma once
// Counts in the windows' Russian: the word that goes with a number, chosen by the Russian
// plural rules (ICU's), as "1 файл", "3 файла", "11 файлов", "21 файл".

#include <QString>
#include <cstdint>

namespace skorvane::app {

// A word's forms for the three whole-number cases of Russian: 1, 21, 101; 2, 3, 4, 22;
// 0, 5, 11, 12, 25.
struct RussianForms {
    const char* one;
    const char* few;
    const char* many;
};

// The form of the word that goes with `count`.
QString FormFor(std::uint64_t count, const RussianForms& forms);

// "1 файл", "3 файла", "11 файлов".
QString FilesInRussian(std::uint64_t count);

}  // namespace skorvane::app
