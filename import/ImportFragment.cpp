// The style fragment merge: single properties by attribute ID and whole settings collections
// with their members, set through the same property names as the import.
//
// A collection is replaced only when every new member was built: the members are made and filled
// first, and the old ones are removed only then; a member that fails keeps the collection as it
// was, and the log says why. A property not changed and a collection kept are refused lines: the
// merge goes on, and its last log line gives their count. A merge that the host did not ask for (the drawing frame's template
// coupling) leaves alone what decides which programs the generator runs and how the style is
// exported.
#include "import/clsImport.h"

#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/Check.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"


namespace kestrium {

// Decided by the object a path leads to, not by its text: "Collection.ExportBehaviour" is the
// style's ExportBehaviour as much as "ExportBehaviour" is.
bool clsImport::refusedUnasked(const ObjectRef& object, const Member* member) const {
    if (!object || !targetStyle_) return false;
    const auto supplementary = targetStyle_->Supplementary();
    if (supplementary && object.get() == static_cast<const Dispatch*>(supplementary->AuxiliaryPrograms().get())) return true;
    return object.get() == static_cast<const Dispatch*>(targetStyle_.get()) && member && member->name == "ExportBehaviour";
}

bool clsImport::ImportStyleFragment() { return mergeFragment(true); }

bool clsImport::ImportTemplateFragment(const std::shared_ptr<Style>& style, const std::string& fragmentFile) {
    if (DrawingFrame::TemplateMergeRunning()) return false;
    struct Running {
        explicit Running(const std::string& fragment) { DrawingFrame::setRunningTemplateMerge(fragment); }
        ~Running() { DrawingFrame::setRunningTemplateMerge(""); }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(fragmentFile);
    try {
        clsImport importer;
        importer.setTargetStyle(style);
        importer.setStyleFile(fragmentFile);
        importer.setLogFile(fs::join(PrivateFolder(), "ImportTemplateFileFragment.log"));
        return importer.mergeFragment(false);
    } catch (const ComError&) {
        // A merge that cannot even begin (no private folder for its log) did not run: the
        // template stays taken, and the result says so to whoever asks.
        return false;
    }
}

// A fragment that cannot be merged ends the log with a line that says so, never with the line of
// a merge that completed.
bool clsImport::mergeFragment(bool hostAsked) {
    refused_ = 0;
    outcome_.clear();
    if (logFile_.empty()) {
        outcome_ = refusedLogPath(logFile_, std::vector<std::string>());
        return false;
    }
    const ValidationGuard validation;
    if (!openLog()) return false;
    log("[Import Style Fragment started at " + nowText() + " ]");
    bool result = false;
    try {
        xml::Document fragment;
        xml::ParseError error;
        std::string failure;
        const bool missing = !fs::fileExists(styleFile_);
        if (missing || !fragment.load(fs::resolve(styleFile_).value_or(styleFile_), &error)) {
            failure = "Error loading Style data from " + styleFile_;
            log(failure);
            // A fragment that is not there is named as such, not as a file that would not parse.
            if (missing) failure = missingStyleFileText(styleFile_);
            log(missing ? failure : error.reason);
            log(missing ? std::string() : error.sourceText);
        } else if (fragment.root().localName() != "StyleFragment") {
            failure = styleFile_ + " is not a Style Fragment file";
            log("Error : " + failure);
            log("Import aborted");
        } else if (!targetStyle_) {
            failure = "TargetStyle not set";
            log(failure);
        } else {
            progress("Properties: setting");
            importProperties(fragment.root(), hostAsked);
            progress("Collections: replacing");
            importCollections(fragment.root(), hostAsked);
            result = true;
        }
        if (result) {
            complete("Import Style Fragment complete");
        } else {
            outcome_ = "Import Style Fragment did not complete: " + failure;
            log("");
            log("[" + outcome_ + "]");
        }
    } catch (const std::exception& error) {
        outcome_ = logFailure(error);
        result = false;
    }
    if (!awaitingSave_) closeLog();
    return result;
}

void clsImport::importProperties(const xml::Element& root, bool hostAsked) {
    log("");
    log("[Setting Properties]");
    int set = 0, notChanged = 0;
    const xml::Element properties = root.child("Properties");
    if (properties) {
        for (const auto& [attributeId, value] : properties.attributes()) {
            const std::string objectPath = ObjectWalker::ObjectPathOf(attributeId);
            const std::string property = ObjectWalker::PropertyNameOf(attributeId);
            const std::string notChangedLine = "Object [" + objectPath + "] Property [" + property + "] not changed";
            bool isCollection = false;
            const ObjectRef object = GetObjectByPath(objectPath, isCollection);
            // Set by name only: the hidden companion values (and every other internal member) are
            // no public properties, so a fragment cannot set them.
            const Member* member = object ? object->classInfo().find(property) : nullptr;
            if (!hostAsked && refusedUnasked(object, member)) {
                refuse(notChangedLine + " (a template fragment may not set it)");
                ++notChanged;
                continue;
            }
            bool done = false;
            std::string reason;
            if (member && !member->internal) {
                try {
                    object->setProperty(property, Variant(value));
                    done = true;
                } catch (const ComError& error) {
                    if (error.number() == kNestedTemplateMerge) reason = " (" + error.description() + ")";
                }
            }
            if (done) {
                ++set;
                log("Object [" + objectPath + "] Property [" + property + "] set to '" + value + "'");
            } else {
                ++notChanged;
                refuse(notChangedLine + reason);
            }
        }
    }
    log("[Property Setting completed]");
    progress("Properties: " + std::to_string(set) + " set, " + std::to_string(notChanged) + " not changed");
}

bool clsImport::importCollections(const xml::Element& root, bool hostAsked) {
    log("");
    log("[Importing Collections]");
    bool allReplaced = true;
    for (const auto& collections : root.children("Collections"))
        for (const auto& collection : collections.children("Collection")) {
            if (importCollection(collection, hostAsked)) continue;
            refuseLogged();
            allReplaced = false;
        }
    log("");
    log("[Collection Import Completed]");
    return allReplaced;
}

bool clsImport::importCollection(const xml::Element& element, bool hostAsked) {
    try {
        const std::string name = GetAttribute(element, "Object", "");
        if (name.empty()) raiseComError(0, "clsImport", "Collection Name not defined");
        bool isCollection = false;
        const ObjectRef collection = GetObjectByPath(name + ".Collection", isCollection);
        if (!collection) raiseComError(0, "clsImport", "Collection " + name + " cannot be found");
        if (!hostAsked && refusedUnasked(collection, nullptr))
            raiseComError(0, "clsImport", "Collection " + name + " may not be set by a template fragment");
        log("Importing collection " + name);

        // Every new member is built before anything is removed.
        std::vector<std::pair<ObjectRef, std::string>> members;
        for (const auto& memberElement : element.children("Member")) {
            try {
                const ObjectRef member = collection->invoke("GetMemberObject").toObject();
                if (!member) raiseRuntime(RuntimeError::ObjectNotSet, name + ".GetMemberObject");
                std::string described;
                for (const auto& [property, value] : memberElement.attributes()) {
                    member->setProperty(property, Variant(value));
                    described += property + "=" + value + " ";
                }
                if (!described.empty()) described.pop_back();
                members.emplace_back(member, described);
            } catch (const ComError& error) {
                log("Unexpected error adding new member");
                log(error.description());
                log("Collection " + name + " kept as it was: member " + std::to_string(members.size() + 1) +
                    " could not be built");
                return false;
            }
        }
        std::vector<ObjectRef> old;
        const int32_t count = collection->invoke("Count").toLong();
        for (int32_t n = 1; n <= count; ++n) old.push_back(collection->invoke("Item", {Variant(n)}).toObject());
        const auto empty = [&] {
            for (int32_t n = collection->invoke("Count").toLong(); n >= 1; --n) collection->invoke("Remove", {Variant(n)});
        };
        empty();
        log("Existing members removed");
        for (const auto& [member, described] : members) {
            if (AddMember(collection, member)) {
                log("New " + member->TypeName() + " added with properties " + described);
                continue;
            }
            // The collection refused a member: it gets its earlier members back, not a part of
            // the new ones.
            empty();
            for (const auto& earlier : old) collection->invoke("AddMemberObject", {Variant(earlier)});
            log("Collection " + name + " restored to its earlier members");
            return false;
        }
        return true;
    } catch (const ComError& error) {
        log("Unexpected error in ImportCollection");
        log(error.description());
        return false;
    }
}

}  // namespace kestrium
