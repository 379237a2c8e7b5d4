#pragma once

#include <foundation/data/memory_dataset.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace tarn {

// The eight text fields (width 100) of the rests dataset, in order; each is read from the
// element of the same name in a "rest" row.
const QStringList &RestsFieldNames();

// Reads the service's rests answer into a new in-memory dataset: one row per "rest" element
// of the "rests" element (the root, or found below it). A document that does not parse, has
// no "rests" element or lacks a field element of a row gives an empty dataset after the list
// of what is wrong has been logged and, on the GUI thread, shown as a warning. Any other
// failure is logged and shown the same way, and then no dataset is returned. The caller owns
// the dataset.
std::unique_ptr<TMemoryDataSet> ParseRests(const QString &restsXml);

} // namespace tarn
