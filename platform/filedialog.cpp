// The open and save dialogs, shown as Qt's own file dialog.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {

QStringList QtNameFiltersFromMfc(const QString& mfcFilter) {
  // "text|patterns|text|patterns||": pairs of strings until an empty one ends the list, as
  // Windows reads the list with each '|' made a terminating zero.
  const QStringList parts = mfcFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    if (text.isEmpty() || parts[i + 1].isEmpty()) break;
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
      if (!pattern.trimmed().isEmpty()) patterns.append(pattern.trimmed());
    }
    if (patterns.isEmpty()) continue;
    // Qt takes the patterns from the last parentheses and separates them with spaces.
    filters.append(text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')'));
  }
  return filters;
}

}  // namespace platform

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd),
      m_bOpenFileDialog(bOpenFileDialog),
      m_defExt(lpszDefExt),
      m_fileName(lpszFileName),
      m_dwFlags(dwFlags),
      m_filter(lpszFilter) {}

int CFileDialog::DoModal() {
  QFileDialog dialog(platform::OwnerWidget(m_pParentWnd, this));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QString::fromUtf8(m_bOpenFileDialog ? "打开" : "另存为"));
  if (m_bOpenFileDialog) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((m_dwFlags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     (m_dwFlags & OFN_OVERWRITEPROMPT) == 0);
  }
  // The list shows the filter's own text, as Windows does, and filters by its patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = platform::QtNameFiltersFromMfc(QString::fromUtf8(static_cast<LPCSTR>(m_filter)));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!m_defExt.IsEmpty()) dialog.setDefaultSuffix(QString::fromUtf8(static_cast<LPCSTR>(m_defExt)));
  if (!m_fileName.IsEmpty()) dialog.selectFile(QString::fromUtf8(static_cast<LPCSTR>(m_fileName)));

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return IDCANCEL;
  }
  const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
  m_pathName = path.toUtf8().constData();
  if ((m_dwFlags & OFN_NOCHANGEDIR) == 0) QDir::setCurrent(QFileInfo(path).absolutePath());
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_pathName; }
