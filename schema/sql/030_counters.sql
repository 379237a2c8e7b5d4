-- Named counters: document numbers and table keys, drawn by every workstation of the database.
-- counter_date is the start of the period of the last value drawn, counter_value that value;
-- period: '0' (or empty) day, '1' month, '2' quarter, '3' year; system: 'Y' for rows the
-- program made itself.
create table s_counters (
    counter_id    varchar(30) not null,
    counter_date  {datetime},
    counter_value int,
    system        varchar(1),
    caption       varchar(50),
    suffix        varchar(15),
    prefix        varchar(15),
    period        varchar(1),
    constraint s_counters_key primary key (counter_id)
);
