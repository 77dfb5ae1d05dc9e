// Main window: what each control of the expert options does, in English, as
// its tooltip. The captions stay the design's; these texts explain them.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "app/form1.h"

namespace kelvaro {

// Gives each expert-option control an English explanation as its tooltip and leaves its caption
// unchanged. Every control in the table must exist before this runs, because each pointer is used
// directly.
void TForm1::ApplyExpertTooltips() {
  // Each pair is a widget and its UTF-8 text. A label and its edit box share one text
  // (Label10/edit5, Label11/Edit6, Label15/Edit12, Label16/Edit13), so hovering over either shows
  // the same help. A new control needs only one more pair here.
  const std::pair<QWidget*, const char*> tips[] = {
      {GroupBox1, "Options for reading damaged files; they change which pages and rows the commands read"},
      {CheckBox4,
       "Do not count free pages: when checked, pages that the allocation map (PFS) marks as free are skipped, so "
       "leftovers of freed pages are not read as rows"},
      {CheckBox2,
       "Read the table by the ids typed here instead of the ids the catalog gives (for a table whose catalog "
       "entry is damaged)"},
      {Label10, "Object part of the allocation unit id (SQL Server 2005/2008), or the object id (SQL Server 2000)"},
      {edit5, "Object part of the allocation unit id (SQL Server 2005/2008), or the object id (SQL Server 2000)"},
      {Label11, "Index part of the allocation unit id (SQL Server 2005/2008)"},
      {Edit6, "Index part of the allocation unit id (SQL Server 2005/2008)"},
      {ComboBox1, "The partitions of the table last read; choose one to read its rows"},
      {Button9, "Browse this partition's data: read the rows of the partition chosen on the left"},
      {CheckBox3, "Start from a given page: the table read begins at the page index typed beside instead of its first page"},
      {Edit10, "Index of the first page to read, from 0, in the table's list of pages"},
      {Edit9, "Number of data pages of the table last read"},
      {CheckBox5, "Export only the tables that hold rows"},
      {CheckBox6, "Date filter: the export's row filter compares dates (rows dated at or after the threshold stay) instead of integers"},
      {Label15, "Number of the grid column the export's row filter reads"},
      {Edit12, "Number of the grid column the export's row filter reads"},
      {Label16, "Threshold of the export's row filter; 0 turns the filter off (integer mode keeps rows above it)"},
      {Edit13, "Threshold of the export's row filter; 0 turns the filter off (integer mode keeps rows above it)"},
      {Button13, "Write the name and page-header ids of every user table into a table of the connected database"},
      {Button14, "Copy the rows of every non-empty table, from the selected one on, into the same-named tables of another database"},
      {Button12, "Switch constraint checks and triggers of every table, from the selected one on, off (or on with \"enabled\") in a named database"},
      {CheckBox7, "Checked: \"nocheck\" switches constraints and triggers on; unchecked: off"},
      {Button16, "Write to the trace file the name of every non-empty table, from the selected one on, that has a timestamp column"},
      {Label17, "The table the database commands are working on"},
      {Button15, "Change the order of the columns of the table being read"},
      {CheckBox9, "Read no rows from pages whose number is at or below the number typed beside"},
      {Edit14, "Pages up to this number give no rows while the box on the left is checked"},
      {CheckBox8, "Read no rows from the pages listed beside"},
      {Edit11, "Page numbers to skip, each between bars, e.g. |77|1203|"},
  };
  // The literals are decoded with fromUtf8, so non-ASCII characters in a text reach the tooltip
  // intact. The order of the pairs has no effect.
  for (const auto& [control, text] : tips) control->setToolTip(QString::fromUtf8(text));
}

}  // namespace kelvaro
