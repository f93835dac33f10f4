#pragma once

#include <QString>

// True when path holds an ELF shared object of which every part the loader
// maps (program headers, segments) and the section table lie within the file.
// The loader maps a cut-off library without complaint and the program then
// dies on the first page past the end, so a library is checked before loading.
bool libraryImageIsComplete(const QString &path);
