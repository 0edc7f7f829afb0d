// Compiles every public header of the dataset layer on its own.
#include "platform/db/DataPacketXml.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TParams.h"
