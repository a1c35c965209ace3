// CBookDoc: the application's document. It holds nothing: nothing is loaded into
// it or saved from it, and its title stays empty so the caption is the product title.
#pragma once

#include <QString>

class CBookDoc {
 public:
  bool OnNewDocument();
  const QString& GetTitle() const { return m_strTitle; }

 private:
  QString m_strTitle;
};
