#pragma once

namespace tarn {

// Copies the owner list of the order-62 document sourceDocId (its register lists, shareholders
// and every row below them) into the document targetDocId, whose ol_order62 row must exist:
// the source's model packs the lists, the target's model (a new shareholder code for each
// copied shareholder, made of its detail code and new id) takes them and writes them. The
// target's previous lists are replaced. Runs on the calling thread's connection and inside its
// transaction when one is open, so a failure there leaves no row; the progress window shows
// the steps and is closed also on an error.
void CopyOwnerList(int sourceDocId, int targetDocId);

} // namespace tarn
