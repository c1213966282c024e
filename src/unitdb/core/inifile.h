// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// INI files: the document held in memory (parse, keep every line, write), and
// the process-wide access to files on disk through a cache of such documents,
// with batches. Most code wants both; include one alone where that is enough.
#include "unitdb/core/inicache.h"
#include "unitdb/core/inidocument.h"
