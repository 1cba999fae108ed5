#pragma once

#include <stdexcept>
#include <string>

// Every failure that crosses a boundary of the core (link, recognition,
// files) is a Failure with a kind. The kind decides what the user is told;
// the Japanese words for each kind live in one place (src/texts) and
// the windows pick them from there. `what()` is a technical description in
// English for standard error (library texts, OpenCV assertions, strerror),
// never shown in a box. `subject()` names the thing concerned where there is
// one (a file path, a region name, a source name), `code()` a number that
// belongs to the failure (an OBS request status code, a close code).
enum class FailureKind {
    // The OBS link.
    ObsUnreachable,      // nothing accepts the connection (or what answers is no WebSocket server)
    ObsPortInvalid,      // the port text is not a port number 1..65535 in ASCII digits
    ObsWrongPassword,    // the server closed the link with 4009 (authentication failed)
    ObsClosed,           // OBS closed the link or quit
    ObsNoAnswer,         // no answer within the time limit
    ObsMessageTooLarge,  // a message over the size limit closed the link
    ObsNotIdentified,    // a request on a link that is not identified (cause unknown)
    ObsProtocol,         // an answer that cannot be read, or beyond the parser's bounds
    ObsRequestFailed,    // OBS answered a request with a failure status; code() is its code
    Cancelled,           // the request was cancelled because the user stopped the run
    SourceNotFound,      // OBS has no input of the recognition source's name; subject() is the name

    // The frame of a pass.
    FrameNoImageData,  // the screenshot answer has no usable image data
    FrameNotJpeg,      // the image data is not base64 of a JPEG
    FrameWrongSize,    // the JPEG is not 1920 x 1080

    // Files the recognition writes or reads.
    OutputFolderMissing,  // subject() is the folder or file
    DiskFull,             // subject() is the file
    FileBusy,             // another program held the old file open through every retry; subject() is the file
    FileWriteFailed,      // any other write failure; subject() is the file
    TemplateUnreadable,   // a template that exists but cannot be read; subject() is the file
    RegionMissing,        // a region name not in the region table; subject() is the name
    EmptyCrop,            // a region cut to nothing; subject() is the region name
    NoFrameYet,           // a test ran before any frame was stored

    // Start-up and the form.
    SettingsFileUnusable,  // subject() is the path; detail() says what is wrong (Japanese)
    RegionFileUnusable,    // subject() is the path; detail() says what is wrong (Japanese)
    MatchTimeInvalid,      // subject() is the text typed

    // Anything else (a library error with no kind of ours).
    Internal,
};

// What a failure says about the OBS link: nothing (it is no failure of the
// link), that the link failed (it could not be opened, a request or its
// answer failed; the run opens a new link), or that the link is not
// identified (it never completed or lost its identification; the user is
// told to check the port and the password).
enum class LinkFailure { None, Failed, Unidentified };

class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& technical, std::string subject = {}, int code = 0,
            std::string detail = {}, LinkFailure link = LinkFailure::None)
        : std::runtime_error(technical),
          kind_(kind),
          subject_(std::move(subject)),
          code_(code),
          detail_(std::move(detail)),
          link_(link) {}

    FailureKind kind() const { return kind_; }
    const std::string& subject() const { return subject_; }
    int code() const { return code_; }
    // A Japanese sentence part that only the data-file kinds carry: what is
    // wrong inside the file ("領域 \"banme1\" がありません").
    const std::string& detail() const { return detail_; }
    LinkFailure link() const { return link_; }

private:
    FailureKind kind_;
    std::string subject_;
    int code_;
    std::string detail_;
    LinkFailure link_;
};
