// A poll inside a message: the question, the mode and closing time, one button per option with
// its share of the votes, and the voter count. One vote at a time; new counts come from the hub.
import { useState } from 'react';
import { messageApi } from '../../api';
import type { Poll } from '../../api/types';
import { formatDateTime, formatNumber, formatPercent, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { error as errorToast } from '../../stores/toastStore';
import { pollRows } from './timelineModel';

export function PollView({ channelId, messageId, poll }: { channelId: string; messageId: string; poll: Poll }) {
  const { t } = useTranslation();
  const [voting, setVoting] = useState(false);
  const rows = pollRows(poll);

  const vote = async (optionId: string) => {
    if (voting || poll.isClosed) return;
    setVoting(true);
    try {
      await messageApi.castPollVote(channelId, messageId, optionId);
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.poll.voteFailed'));
    } finally {
      setVoting(false);
    }
  };

  return (
    <div className={['message-poll', poll.isClosed ? 'is-closed' : ''].filter(Boolean).join(' ')}>
      <div className="message-poll__question">{poll.question}</div>
      <div className="message-poll__meta">
        <span>{t(poll.multipleChoice ? 'chat.poll.multipleChoice' : 'chat.poll.singleChoice')}</span>
        {poll.isClosed ? (
          <span className="message-poll__closed">{t('chat.poll.closed')}</span>
        ) : poll.closesAt ? (
          <span>{t('chat.poll.closesAt', { date: formatDateTime(poll.closesAt) })}</span>
        ) : null}
      </div>
      <div className="message-poll__options">
        {rows.map((row) => (
          <button
            key={row.id}
            type="button"
            className={['message-poll__option', row.leading ? 'is-leading' : '', row.voted ? 'is-voted' : '']
              .filter(Boolean)
              .join(' ')}
            disabled={voting || poll.isClosed}
            aria-pressed={row.voted}
            onClick={() => void vote(row.id)}
          >
            <span className="message-poll__fill" style={{ width: `${row.percent}%` }} aria-hidden="true" />
            <span className="message-poll__label">
              {row.voted ? '✓ ' : ''}
              {row.label}
            </span>
            <span className="message-poll__count">
              {formatNumber(row.voteCount)} · {formatPercent(row.percent)}
            </span>
          </button>
        ))}
      </div>
      <div className="message-poll__footer">
        {t('chat.poll.totalVoters', { count: formatNumber(poll.totalVoters) })}
      </div>
    </div>
  );
}
