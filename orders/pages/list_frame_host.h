#pragma once

#include <memory>

class QWidget;

namespace tarn {

class IListFrame;
class IPersonRegDocsFrame;

// The directories' list frames as the order frames embed them: made through the factories of
// TDirectoryServices into host's layout. Unset, host shows a line saying the list is not
// available in this build and the answer is null (no rows are held). GUI thread.
std::unique_ptr<IListFrame> CreateListFrameIn(QWidget &host);
std::unique_ptr<IPersonRegDocsFrame> CreatePersonRegDocsFrameIn(QWidget &host);

} // namespace tarn
