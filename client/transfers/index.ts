// Moving files and links across the app's edge: uploads, downloads and external links.
export {
  describeUploadFailure,
  toBase64,
  uploadPresigned,
  uploadWithSession,
  uploadStatusMessage,
  UploadError,
} from './upload';
export type { UploadDescription, UploadedObject, UploadFile } from './upload';
export { downloadFile, mediaFileName, saveButtonLabelKey, saveWithToasts } from './download';
export type { DownloadOutcome } from './download';
export {
  openExternalLink,
  parseWebUrl,
  pendingLinkFor,
  requestLinkOpen,
  usePendingLinkStore,
  ONLY_WEB_LINKS,
  POPUP_BLOCKED,
} from './links';
export type { PendingLink } from './links';
