/*
 * Resets the document's title to empty for each new document.
 */
#include "shell/bookdoc.h"

bool CBookDoc::OnNewDocument() {
  m_strTitle.clear();
  return true;
}
