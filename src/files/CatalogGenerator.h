#pragma once
// Builds a full file catalogue from a folder: one entry per data file, named
// by its path relative to the folder, with its digest and size, every entry
// unchanged package content.
#include <memory>
#include <string>

#include "engine/Task.h"
#include "files/FileDatabase.h"

class FileDatabaseGenerater {
public:
    // Catalogues every file below rootPath at all depths except ".meta" files
    // and the catalogue's own "files.dbx" and "files.csv". The folder is
    // listed on the calling thread, the files are digested by up to 10
    // workers while it is listed, and the task completes on the main thread
    // (it needs frames to run). Entries keep the listing order. Any error (a missing folder, an
    // unreadable file) fails the task.
    Orvel::Task<std::shared_ptr<FileDatabase>> Generate(std::string rootPath);
};
