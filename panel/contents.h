// The panel's names for the shared contents tree (scholar/catalogue_tree.h),
// and the conversion of a node's name to the text the widgets show.
#pragma once

#include <QString>

#include "scholar/catalogue_tree.h"

using ContentsNodeTag = tenseki::scholar::CatalogueNode;
using tenseki::scholar::FindNodeForEntry;
using tenseki::scholar::FindParentNode;
using tenseki::scholar::HitLabels;
using tenseki::scholar::LabelHit;

// The node's name as widget text; empty for none.
inline QString NodeText(const ContentsNodeTag* n) {
  return n ? QString::fromStdU16String(n->name) : QString();
}
