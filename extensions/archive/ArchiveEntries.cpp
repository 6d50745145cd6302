// The archive object's conditions, actions and expressions, in code order: the
// order of definition below is the order of registration, so it fixes every
// entry's code. The tables derived from them are built last, once all are in.

#include "archive/ArchiveRoutines.h"
#include "archive/ArchiveTables.h"
#include "archive/EntryDef.h"

namespace {

// Only row 1 carries this value, because CndArchiveIsOpen leaves its flag as it was, while the
// other conditions clear theirs as they report.
constexpr uint16_t kConditionAsState = 0x220;  // condition 1 reports a state, not an event
// The flag has to agree with what the routine hands back. A text expression returns an address
// through ReturnText, which also sets kResultText; a number expression returns the value itself,
// such as a queue's size. A routine that changes its kind of result needs its row changed too.
constexpr uint16_t kExpressionText = 1;        // an expression's text result
constexpr uint16_t kExpressionNumber = 0;

// Shared by Queue File and Generate Text FileName List, which both pass the text to WildcardTakes.
// It is compared whole with the part after the last dot, so "exe" takes "setup.exe" but not
// "setup.EXE", and ".exe" or "*.exe" takes nothing. A blank text takes every name.
const char kWildCardTitle[] = "WildCard - Example: exe - (Leave Blank If No WildCard)";

// A row's position must equal its ArchiveCondition value, since QueueCondition pushes that value
// to the host as the condition's code. Counting from 0, CndFileAddedToQueue is row 9 and
// kFileAddedToQueue is 9. A row put in the middle would shift the later codes, so events would
// reach the wrong conditions; a new condition goes at the end, with a new enum value before
// kArchiveConditionCount.
EntryDef kConditions[] = {
    {AsCondition{CndOnError}, 0, "%o: On Error", {}},
    {AsCondition{CndArchiveIsOpen}, kConditionAsState, "%o: Archive Is Open?", {}},
    {AsCondition{CndAllProgressFinished}, 0, "%o: All Progress Finished?", {}},
    {AsCondition{CndFileAddedToArchive}, 0, "%o: File Added To Archive?", {}},
    {AsCondition{CndFolderAddedToArchive}, 0, "%o: Folder Added To Archive?", {}},
    {AsCondition{CndFileRemovedFromArchive}, 0, "%o: File Removed From Archive?", {}},
    {AsCondition{CndFileExtractedFromArchive}, 0, "%o: File Extracted From Archive?", {}},
    {AsCondition{CndFileDeletedFromDisk}, 0, "%o: File Deleted From Disk?", {}},
    {AsCondition{CndFileNameListGenerated}, 0, "%o: FileName List Generated?", {}},
    {AsCondition{CndFileAddedToQueue}, 0, "%o: File Added To Queue?", {}},
    {AsCondition{CndFolderAddedToQueue}, 0, "%o: Folder Added To Queue?", {}},
    {AsCondition{CndQueueCleared}, 0, "%o: Queue Cleared?", {}},
};

// The parameters of a row stand in the order in which its routine fetches them, which need not be
// the order in the title. Quick Extract File shows %1 before %0, yet its list starts with the
// archive, as ActQuickExtractFile reads archive, file, then path. ActSetPassword fills two rows,
// so one routine answers to codes 0 and 1; merging them would move every later action down by one.
EntryDef kActions[] = {
    {AsAction{ActSetPassword}, 0, "Encrypt Archive with Password: %0",
     {{kParamActionText, "Encryption Key (Password) - (0 = No Encryption)"}}},
    {AsAction{ActSetPassword}, 0, "Decrypt Archive with Password: %0",
     {{kParamActionText, "Decryption Key(Password) - (0 = No Encryption)"}}},
    {AsAction{ActSetCompressionStore}, 0, "Set Compression: Store", {}},
    {AsAction{ActSetCompressionFast}, 0, "Set Compression: Fast", {}},
    {AsAction{ActSetCompressionGood}, 0, "Set Compression: Good", {}},
    {AsAction{ActSetCompressionBest}, 0, "Set Compression: Best", {}},
    {AsAction{ActSetCompressionCustom}, 0, "Set Compression: Custom (%0)",
     {{kParamActionNumber,
       "Custom Compression(0-8) - (0 = None, 1 = Store(Minimum Compression), 8 = Best)"}}},
    {AsAction{ActCreateNewArchive}, 0, "Create New Archive: %0", {{kParamActionFileName, "Archive Filename"}}},
    {AsAction{ActExtractArchive}, 0, "Extract Archive: %0 to Path: %1",
     {{kParamActionFileName, "Archive Filename"}, {kParamActionText, "Extract Path"}}},
    {AsAction{ActQueueFile}, 0, "Queue File: %0 With WildCard %1",
     {{kParamActionFileName, "Add File"}, {kParamActionText, kWildCardTitle}}},
    {AsAction{ActQueueFolder}, 0, "Queue Folder: %0", {{kParamActionText, "Folder Path"}}},
    {AsAction{ActClearQueue}, 0, "Clear Queue", {}},
    {AsAction{ActAddQueuedFilesToNewArchive}, 0, "Add Queued Files To New Archive", {}},
    {AsAction{ActAddQueuedFoldersToNewArchive}, 0, "Add Queued Folders To New Archive", {}},
    {AsAction{ActAddQueuedFilesToExistingArchive}, 0, "Add Queued Files To Existing Archive: %0",
     {{kParamActionFileName, "Archive Filepath"}}},
    {AsAction{ActRemoveQueuedFilesFromExistingArchive}, 0, "Remove Queued Files From Existing Archive: %0",
     {{kParamActionFileName, "Archive Filepath"}}},
    {AsAction{ActExtractQueuedFiles}, 0, "Extract Queued Files From Existing Archive: %0 To %1",
     {{kParamActionFileName, "Archive Filepath"}, {kParamActionText, "Extract Path"}}},
    {AsAction{ActQuickExtractFile}, 0, "Quick Extract File: %1 From Archive: %0 To: %2",
     {{kParamActionFileName, "Archive Filepath"},
      {kParamActionText, "File To Extract"},
      {kParamActionText, "Extract Path"}}},
    {AsAction{ActDeleteFileFromDisk}, 0, "Delete File From Disk: %0",
     {{kParamActionFileName, "File To Delete From Disk"}}},
    {AsAction{ActGenerateFileNameList}, 0, "Generate Text FileName List: %1 From Archive: %0 With WildCard: %2",
     {{kParamActionFileName, "Archive FilePath"},
      {kParamActionText, "Text File Save Path - (Example: C:MyFileNameList.txt)"},
      {kParamActionText, kWildCardTitle}}},
    {AsAction{ActCloseArchive}, 0, "Close Archive", {}},
};

// ExpLastFile stands in three rows, which all read the one lastFile text: after an extraction,
// LastFileAdded$ and LastFileRemoved$ return the extracted name as well. Each row keeps its own
// code, so none can be dropped without moving those after it. This array and the two above must
// stay before kTablesBuilt, because objects of one source file are initialised from top to bottom.
EntryDef kExpressions[] = {
    {AsExpression{ExpLastError}, kExpressionText, "LastError$(", {}},
    {AsExpression{ExpGetCurrentPassword}, kExpressionText, "GetCurrentPassword$(", {}},
    {AsExpression{ExpLastFileQueued}, kExpressionText, "LastFileQueued$(", {}},
    {AsExpression{ExpLastQueuedFolder}, kExpressionText, "LastQueuedFolder$(", {}},
    {AsExpression{ExpLastFile}, kExpressionText, "LastFileAdded$(", {}},
    {AsExpression{ExpLastFolderAdded}, kExpressionText, "LastFolderAdded$(", {}},
    {AsExpression{ExpLastFile}, kExpressionText, "LastFileRemoved$(", {}},
    {AsExpression{ExpLastFile}, kExpressionText, "LastFileExtracted$(", {}},
    {AsExpression{ExpLastFileDeleted}, kExpressionText, "LastFileDeleted$(", {}},
    {AsExpression{ExpFileNameFromIndex}, kExpressionText, "FileNameFromIndex$(",
     {{kParamExpressionText, "Archive FilePath"}, {kParamExpressionNumber, "Index"}}},
    {AsExpression{ExpGetArchiveSize}, kExpressionNumber, "GetArchiveSize(", {{kParamExpressionText, "Archive FilePath"}}},
    {AsExpression{ExpNumberOfFilesInQueue}, kExpressionNumber, "NumberOfFilesInQueue(", {}},
    {AsExpression{ExpNumberOfFoldersInQueue}, kExpressionNumber, "NumberOfFoldersInQueue(", {}},
    {AsExpression{ExpNumberOfFilesInArchive}, kExpressionNumber, "NumberOfFilesInArchive(",
     {{kParamExpressionText, "Archive FilePath"}}},
};

// Library attach: the registries are complete here.
[[maybe_unused]] const bool kTablesBuilt = (BuildArchiveTables(), true);

}  // namespace
