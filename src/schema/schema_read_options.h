#pragma once
// What the schema reader leaves out on request.

namespace kelvaro {

struct SchemaReadOptions {
  // Keep the objects a SQL Server 2000 file marks as shipped with the server
  // (sysobjects.status bit 31: the designer's table dtproperties and its
  // dt_* procedures, the views syssegments and sysconstraints). Left out by
  // default. Files of 2005 and later give such objects as they give any
  // object outside the sys and INFORMATION_SCHEMA schemas, whatever this says.
  bool shippedObjects = false;
};

}  // namespace kelvaro
